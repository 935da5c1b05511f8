// Finding pages in print and form files, which have no index: pages are counted by
// their page-end records.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct EngineContext;

// Opens an existing file for reading. An empty name gives false quietly; a missing
// file gives false after the error box "<name> が見つかりません。".
bool OpenTextIfExists(std::ifstream& file, const std::string& cp932Name);

// The error box "<name> が見つかりません。".
void ShowNotFound(const std::string& cp932Name);

// A file named (blanks around the name aside) that does not exist.
bool NamedButMissing(const std::string& cp932Name);

// Page-end records + 1. With rebuild, PageNumberList gets one entry per page (the
// number printed on it, "0" for none) when page numbering is on, and
// NumberedPageTotal the count of numbered pages.
// In the context's state and block; knownEnds: the file's page ends when already counted.
int32_t CountPages(EngineContext& context, const std::string& cp932Path, bool rebuild,
                   std::optional<int32_t> knownEnds = std::nullopt);

// Reads on from where the file stands until page n begins; with wrap the end of the
// file counts as a page end and reading goes on from the top. False when the file
// ended first.
bool SkipToPage(std::istream& file, int32_t n, bool wrap);

// Each page's orientation: the default, or field 1 of its ORIENTATION record.
std::vector<int32_t> PageOrientations(const std::string& cp932Path, int32_t defaultOrientation);

// PreviewPageCount from both files (the print file's pages rounded up to whole runs of
// form pages), PreviewPage 1, PageNumberList rebuilt.
// knownPrintEnds: the print file's page ends when the caller has just counted them (a page
// map), so the file is not read again for them.
void SetPageNumberTotals(EngineContext& context, const std::string& formFile,
                         const std::string& printFile,
                         std::optional<int32_t> knownPrintEnds = std::nullopt);

// The form page (0-based) whose variables document page p (1-based) uses.
int32_t FormPageOf(int32_t page, int32_t formPageCount);

struct PaperSizeMm {
  int32_t width = 0, height = 0;
};
// Portrait dimensions of a paper code; other codes take the printer's printable area
// (height + 20) and set PaperFallback.
PaperSizeMm PaperDimensions(EngineContext& context, int32_t paperCode);
// Whether the engine knows the paper code's dimensions (no printable area is asked for).
bool KnownPaper(int32_t paperCode);

}  // namespace engine
