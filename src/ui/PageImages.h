// Pages of a print file drawn through the page renderer into PNG images (as the
// preview draws them) or a PDF (as the printer draws them).
#pragma once

#include <climits>
#include <string>

namespace ui {

struct RenderOptions {
  std::string printFile;  // file-system names
  std::string formFile;   // overrides the header's form file when set
  int dpi = 150;
  int firstPage = 1, lastPage = INT_MAX;
  int zoom = 10;
  bool gray = false;
};

// The settings a saved print file carries, read into the run block as the preview's load does.
void LoadHeaderSettings(const std::string& printFile);

// PATTERN holds one "%d" for the page number. Returns the number of pages written, -1 on failure.
int RenderPng(const RenderOptions& options, const std::string& pattern);
int RenderPdf(const RenderOptions& options, const std::string& pdfFile);

}  // namespace ui
