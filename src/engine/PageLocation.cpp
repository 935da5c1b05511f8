/*
 * Counts and finds pages in print and form files by reading them for page-end records, and looks
 * up paper sizes. CountPages either trusts a known or quickly counted number of page ends, or,
 * when rebuilding with page numbering on, reads every page to fill PageNumberList and
 * NumberedPageTotal in the engine state. SetPageNumberTotals combines the form and print counts
 * into PreviewPageCount. PageOrientations reads the file itself only when ScanPageMap fails.
 * PaperDimensions sets PaperFallback as a side effect, and its caller reads that flag afterwards.
 */
#include "engine/PageLocation.h"
#include "engine/EngineContext.h"

#include "engine/EngineState.h"
#include "engine/PageScan.h"
#include "engine/PrintFile.h"
#include "engine/RunBlock.h"
#include "platform/Cp932.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

namespace engine {

void ShowNotFound(const std::string& name) {
  platform::ShowErrorBox("<" + name + platform::Sjis("> が見つかりません。"));
}

// Blank or whitespace-only names never give true, and the file system is not asked about them.
bool NamedButMissing(const std::string& name) {
  return name.find_first_not_of(" \t") != std::string::npos && !platform::FileExists(name);
}

bool OpenTextIfExists(std::ifstream& file, const std::string& name) {
  if (name.empty()) return false;
  if (!platform::FileExists(name)) {
    ShowNotFound(name);
    return false;
  }
  file.open(platform::OsPath(name), std::ios::binary);
  return file.is_open();
}

namespace {

// A page with no line, or with one line that holds "ORIENTATION" or "LINE", gets no number.
bool CarriesPageNumber(const std::vector<std::string>& lines) {
  if (lines.empty()) return false;
  // Any page of two or more lines is numbered, whatever those lines hold.
  if (lines.size() == 1) {
    return lines[0].find("ORIENTATION") == std::string::npos &&
           lines[0].find("LINE") == std::string::npos;
  }
  return true;
}

}  // namespace

int32_t CountPages(EngineContext& context, const std::string& path, bool rebuild,
                   std::optional<int32_t> knownEnds) {
  EngineState& e = context.state;
  // The list is cleared before the file is opened, so a missing file leaves it empty.
  if (rebuild) e.PageNumberList.clear();
  int32_t pages = 1;
  std::ifstream file;
  // A missing or unnamed file counts as one page.
  if (!OpenTextIfExists(file, path)) return pages;
  const bool numbering = rebuild && context.block.PageBango.PageBango;
  // Without numbering only the count matters. A negative count of ends falls through to reading
  // the file line by line.
  if (!numbering) {
    const int32_t ends = knownEnds ? *knownEnds : CountPageEndsOfFile(platform::OsPath(path));
    if (ends >= 0) {
      if (rebuild) e.NumberedPageTotal = 0;
      return pages + ends;
    }
  }
  int32_t numbered = 0;
  std::vector<std::string> pageLines;
  // Closes the page just read with one PageNumberList entry: numbered pages get 1, 2, 3 in turn
  // and the others get "0". It does nothing when numbering is off.
  auto decide = [&] {
    if (!numbering) return;
    if (CarriesPageNumber(pageLines)) {
      e.PageNumberList.push_back(std::to_string(++numbered));
    } else {
      e.PageNumberList.push_back("0");
    }
    pageLines.clear();
  };
  std::string line;
  while (ReadLine(file, line)) {
    if (IsPageEnd(line)) {
      ++pages;
      decide();
    } else if (numbering) {
      pageLines.push_back(line);
    }
  }
  // The text after the last page end is a page too, so a file with two page ends gives 3 pages and
  // 3 entries.
  decide();
  if (rebuild) e.NumberedPageTotal = numbered;
  return pages;
}

bool SkipToPage(std::istream& file, int32_t n, bool wrap) {
  // The counter is the page the stream now stands in, so an n of 1 or less reads nothing and gives
  // true.
  int32_t counter = 1;
  std::string line;
  while (counter < n && ReadLine(file, line)) {
    // With wrap, the file's last line ends a page whatever it holds, and reading starts over from
    // the top. A page-end record on that line counts once.
    const bool last = file.peek() == std::char_traits<char>::eof();
    if (last && wrap) {
      file.clear();
      file.seekg(0);
      ++counter;
    } else if (IsPageEnd(line)) {
      ++counter;
    }
  }
  return counter >= n;
}

std::vector<int32_t> PageOrientations(const std::string& path, int32_t defaultOrientation) {
  std::vector<int32_t> orientations;
  std::ifstream file;
  if (!OpenTextIfExists(file, path)) return orientations;
  PageMap map;
  if (ScanPageMap(platform::OsPath(path), defaultOrientation, map)) return map.orientations;
  int32_t current = defaultOrientation;
  std::string line;
  while (ReadLine(file, line)) {
    if (!line.empty() && line[0] == '*') continue;
    RecordCursor r(line);
    const std::string& keyword = r.FirstField();
    if (keyword == "ORIENTATION") {
      current = r.NextInt(defaultOrientation);
    } else if (keyword == "E") {
      orientations.push_back(current);
      current = defaultOrientation;
    }
  }
  // The page after the final E gets an entry too, giving one entry per E plus one.
  orientations.push_back(current);
  return orientations;
}

void SetPageNumberTotals(EngineContext& context, const std::string& formFile,
                         const std::string& printFile, std::optional<int32_t> knownPrintEnds) {
  const int32_t f = CountPages(context, formFile, false);
  const int32_t d = CountPages(context, printFile, true, knownPrintEnds);
  EngineState& e = context.state;
  // When the print file is longer, its count is rounded up to a multiple of the form's pages. For
  // example, f 3 and d 7 give 7 % 3 = 1, so 7 + 3 - 1 = 9. f is at least 1, because CountPages
  // never returns less.
  if (f >= d) {
    e.PreviewPageCount = f;
  } else {
    e.PreviewPageCount = d % f > 0 ? d + f - d % f : d;
  }
  e.PreviewPage = 1;
}

int32_t FormPageOf(int32_t page, int32_t formPageCount) {
  // The cycle is formPageCount + 1 long: with formPageCount 2, pages 1, 2, 3, 4 give form pages 0,
  // 1, 2, 0.
  return (page - 1) % (formPageCount + 1);
}

namespace {}  // namespace

namespace {

struct Paper {
  int32_t code, width, height;
};
// Each entry is a paper code with its portrait width and height in millimetres.
constexpr Paper kPapers[] = {{8, 297, 420},  {9, 210, 297},  {11, 148, 210}, {12, 250, 354},
                             {13, 182, 257}, {16, 254, 356}, {17, 280, 432}, {44, 229, 280},
                             {45, 254, 280}, {46, 381, 280}, {90, 305, 280}};

}  // namespace

bool KnownPaper(int32_t code) {
  for (const Paper& p : kPapers) {
    if (p.code == code) return true;
  }
  return false;
}

PaperSizeMm PaperDimensions(EngineContext& context, int32_t code) {
  for (const Paper& p : kPapers) {
    if (p.code == code) {
      context.state.PaperFallback = false;
      return {p.width, p.height};
    }
  }
  context.state.PaperFallback = true;
  // Unknown codes take the printable area with 20 added to the height only; PlaceOnPaper replaces
  // this size whenever PaperFallback is set.
  PaperSizeMm area = context.printableArea();
  return {area.width, area.height + 20};
}

}  // namespace engine
