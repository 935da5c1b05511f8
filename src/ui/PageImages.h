// Pages of a print file drawn through the page renderer into PNG images (as the
// preview draws them) or a PDF (as the printer draws them).
#pragma once

#include <climits>
#include <optional>
#include <string>

namespace engine {
struct EngineContext;
}

namespace ui {

struct RenderOptions {
  std::string printFile;  // file-system names
  std::string formFile;   // overrides the header's form file when set
  int dpi = 150;
  int firstPage = 1, lastPage = INT_MAX;
  int zoom = 10;
  bool gray = false;
  int workers = 0;  // PNG pages drawn at once; 0: one per core
};

// The names of PNG pages: exactly one "%d", with an optional zero flag and width ("%03d");
// any other "%" is refused, so a name is never a format of its own.
struct PagePattern {
  std::string before, after;
  int width = 0;
  bool zeros = false;
  // Empty, with the reason in error, when the pattern is refused.
  static std::optional<PagePattern> Parse(const std::string& pattern, std::string& error);
  std::string Name(int page) const;
};

// The settings a saved print file carries, read into the context's run block as the preview's
// load does.
void LoadHeaderSettings(engine::EngineContext& context, const std::string& printFile);

// Output names are file-system names, used as the bytes they are. Return the number of pages
// written, -1 on failure (why, when asked). PNG pages are drawn on several threads, each in an
// engine context of its own, and written in page order with their log lines; the files are
// those one thread writes. Every file is written whole or not at all: a failure leaves an
// earlier file of that name as it was (a device or FIFO named is written in place). The pages
// are drawn from the context's settings.
int RenderPng(engine::EngineContext& context, const RenderOptions& options,
              const PagePattern& pattern, std::string* why = nullptr);
int RenderPdf(engine::EngineContext& context, const RenderOptions& options,
              const std::string& pdfFile, std::string* why = nullptr);

}  // namespace ui
