// vlm-render: draws the pages of a print file through the page renderer into PNG
// images or a PDF, or prints it on a printer queue through the printing run, without a
// display.
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <QPrinterInfo>

#include "engine/EngineState.h"
#include "engine/PrintFile.h"
#include "engine/PrintingRun.h"
#include "engine/RunBlock.h"
#include "platform/BatchDialogs.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "ui/FaceMap.h"
#include "ui/PageImages.h"
#include "ui/PainterCanvas.h"
#include "ui/PrintingWindows.h"
#include "ui/QtPrinter.h"

namespace {

const char* const kUsage =
    "usage: vlm-render [--form FILE.vlf] (--png PATTERN | --pdf FILE) [--dpi N]\n"
    "                  [--pages A-B] [--zoom N] [--gray] PRINTFILE\n"
    "       vlm-render --print QUEUE [--title TITLE] [--copies N] [--collate] PRINTFILE\n";

// Prints the file as the preview's print button does, without dialogs.
bool Print(const std::string& printFile, const std::string& queue, const std::string& title,
           int copies, bool collate) {
  const int index = static_cast<int>(
      QPrinterInfo::availablePrinterNames().indexOf(QString::fromStdString(queue)));
  if (index < 0) {
    std::cerr << "vlm-render: no printer queue " << queue << "\n";
    return false;
  }
  ui::LoadHeaderSettings(printFile);
  engine::TPVLMDEF& b = engine::VlmDef();
  const std::string path = platform::FromOsPath(printFile);
  const std::string header = engine::HeaderValue(path, "*TITLE=");
  b.DocTitle.Assign(!title.empty()    ? platform::Utf8ToCp932(title)
                    : !header.empty() ? header
                                      : platform::ExtractFileName(path));
  b.PrnDlg = false;
  b.PrinterNum = index;
  b.Copie = copies;
  b.Collate = collate ? 1 : 0;
  ui::InstallPrinting(true);
  return engine::StartPrint(b);
}

}  // namespace

int main(int argc, char** argv) {
  ui::RenderOptions o;
  std::string png, pdf, queue, title;
  int copies = 1;
  bool collate = false;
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
    } else if (a == "--print") {
      queue = next();
    } else if (a == "--title") {
      title = next();
    } else if (a == "--copies") {
      copies = std::atoi(next().c_str());
    } else if (a == "--collate") {
      collate = true;
    } else if (a == "--gray") {
      o.gray = true;
    } else if (!a.empty() && a[0] != '-' && o.printFile.empty()) {
      o.printFile = a;
    } else {
      std::cerr << "vlm-render: unknown argument " << a << "\n" << kUsage;
      return 2;
    }
  }
  const int outputs = !png.empty() + !pdf.empty() + !queue.empty();
  if (o.printFile.empty() || outputs != 1 || o.dpi <= 0 || o.zoom <= 0 || o.firstPage < 1 ||
      o.lastPage < o.firstPage) {
    std::cerr << kUsage;
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  ui::InstallFaceMap();
  ui::InstallBitmapLoader();
  ui::StartEngine();
  if (!queue.empty()) {
    platform::BatchDialogs dialogs(std::cerr);
    platform::SetCurrentDialogs(&dialogs);
    const bool printed = Print(o.printFile, queue, title, copies, collate);
    platform::SetCurrentDialogs(nullptr);
    engine::EngineShutDown();
    if (!printed) {
      std::cerr << "vlm-render: " << o.printFile << " was not printed\n";
      return 1;
    }
    std::cerr << "vlm-render: printed on " << queue << "\n";
    return 0;
  }
  int pages = png.empty() ? ui::RenderPdf(o, pdf) : ui::RenderPng(o, png);
  engine::EngineShutDown();
  if (pages < 0) {
    std::cerr << "vlm-render: cannot render " << o.printFile << "\n";
    return 1;
  }
  std::cerr << "vlm-render: " << pages << " page(s)\n";
  return 0;
}
