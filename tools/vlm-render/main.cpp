// vlm-render: draws the pages of a print file through the page renderer into PNG
// images or a PDF, without a display.
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "engine/EngineState.h"
#include "ui/FaceMap.h"
#include "ui/PageImages.h"
#include "ui/PainterCanvas.h"
#include "ui/QtPrinter.h"

namespace {

const char* const kUsage =
    "usage: vlm-render [--form FILE.vlf] (--png PATTERN | --pdf FILE) [--dpi N]\n"
    "                  [--pages A-B] [--zoom N] [--gray] PRINTFILE\n";

}  // namespace

int main(int argc, char** argv) {
  ui::RenderOptions o;
  std::string png, pdf;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "vlm-render: " << a << " needs a value\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--form") {
      o.formFile = next();
    } else if (a == "--png") {
      png = next();
    } else if (a == "--pdf") {
      pdf = next();
    } else if (a == "--dpi") {
      o.dpi = std::atoi(next().c_str());
    } else if (a == "--zoom") {
      o.zoom = std::atoi(next().c_str());
    } else if (a == "--pages") {
      std::string range = next();
      size_t dash = range.find('-');
      o.firstPage = std::atoi(range.substr(0, dash).c_str());
      o.lastPage =
          dash == std::string::npos ? o.firstPage : std::atoi(range.substr(dash + 1).c_str());
    } else if (a == "--gray") {
      o.gray = true;
    } else if (!a.empty() && a[0] != '-' && o.printFile.empty()) {
      o.printFile = a;
    } else {
      std::cerr << "vlm-render: unknown argument " << a << "\n" << kUsage;
      return 2;
    }
  }
  if (o.printFile.empty() || png.empty() == pdf.empty() || o.dpi <= 0 || o.zoom <= 0 ||
      o.firstPage < 1 || o.lastPage < o.firstPage) {
    std::cerr << kUsage;
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  ui::InstallFaceMap();
  ui::InstallBitmapLoader();
  ui::StartEngine();
  int pages = png.empty() ? ui::RenderPdf(o, pdf) : ui::RenderPng(o, png);
  engine::EngineShutDown();
  if (pages < 0) {
    std::cerr << "vlm-render: cannot render " << o.printFile << "\n";
    return 1;
  }
  std::cerr << "vlm-render: " << pages << " page(s)\n";
  return 0;
}
