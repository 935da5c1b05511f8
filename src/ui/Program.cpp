#include "ui/Program.h"

#include <QFontDatabase>
#include <QPrinterInfo>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/BatchView.h"
#include "app/Form1.h"
#include "app/StartupGuards.h"
#include "catalogue/DataSentaku.h"
#include "data/DataModule.h"
#include "engine/EngineState.h"
#include "engine/PrintingRun.h"
#include "platform/BatchDialogs.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "report/Vellomar.h"
#include "ui/Application.h"
#include "ui/BigHintWindow.h"
#include "ui/FaceMap.h"
#include "ui/MainWindow.h"
#include "ui/PageImages.h"
#include "ui/PainterCanvas.h"
#include "ui/PreviewWindow.h"
#include "ui/PrintingWindows.h"
#include "ui/QtAppControl.h"
#include "ui/QtDialogs.h"
#include "ui/QtPrinter.h"
#include "ui/QtText.h"
#include "ui/TerminationSignals.h"

namespace ui {
namespace {

const char* const kUsage =
    "usage: balance-check                           the check tool with its window\n"
    "       balance-check --batch [--report FILE.vlm] [--pdf FILE.pdf] [--print QUEUE]\n"
    "                                               start-up and check without a window;\n"
    "                                               --report keeps the check list as a print\n"
    "                                               file, --pdf draws its pages into a PDF,\n"
    "                                               --print prints it on a printer queue\n"
    "exit status in batch mode: 0 when no dataset had findings, 1 when one had,\n"
    "2 when the tool ended at start-up, 3 when the check list could not be printed\n";

struct Options {
  bool batch = false;
  std::string reportFile;  // file-system names
  std::string pdfFile;
  std::string printQueue;
};

// Prints the composed check list on a queue without dialogs; false when it could not.
bool PrintCheckList(app::TForm1& form, const std::string& queue) {
  const int32_t index = static_cast<int32_t>(
      QPrinterInfo::availablePrinterNames().indexOf(QString::fromStdString(queue)));
  if (index < 0) {
    std::cerr << "balance-check: no printer queue " << queue << "\n";
    return false;
  }
  engine::TPVLMDEF& block = form.Vellomar1->PrepareRunBlock();
  block.PrnDlg = false;
  block.PrinterNum = index;
  if (!engine::StartPrint(block)) {
    std::cerr << "balance-check: the check list was not printed on " << queue << "\n";
    return false;
  }
  return true;
}

// The installation as the report component sees it: fonts through the face map, and the
// engine's printer object (started before any report is composed).
void InstallVellomarHost() {
  report::TVellomarHost host;
  host.isFontInstalled = [](const std::string& face) {
    return QFontDatabase::families().contains(MappedFace(Q(face)));
  };
  host.currentPrinterIndex = [] {
    QtPrinterBackend* printer = EnginePrinter();
    return printer ? printer->CurrentPrinterIndex() : -1;
  };
  host.currentCopies = [] {
    QtPrinterBackend* printer = EnginePrinter();
    return printer ? std::max(1, printer->Settings().dmCopies) : 1;
  };
  report::SetVellomarHost(host);
}

bool HasEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

void SayWhyEnded(const std::string& reason) {
  std::cerr << "balance-check: ended at start-up: "
            << (reason.empty() ? std::string("start-up failed") : platform::Cp932ToUtf8(reason))
            << std::endl;
}

int Run(const Options& options, int& argc, char** argv) {
  const bool batch = options.batch;
  Application qapp(argc, argv);
  qapp.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  InstallFaceMap();
  InstallBitmapLoader();
  InstallVellomarHost();
  StartEngine();
  InstallPreview();
  InstallPrinting(batch);
  InstallBigHintWindow();
  struct EngineEnd {
    ~EngineEnd() { engine::EngineShutDown(); }
  } engineEnd;

  QtDialogs qtDialogs;
  platform::BatchDialogs batchDialogs(std::cerr);
  platform::SetCurrentDialogs(batch ? static_cast<platform::Dialogs*>(&batchDialogs) : &qtDialogs);

  app::StartupGuard guard = app::RunStartupGuards();
  if (guard.outcome != app::StartupGuard::Started) {
    SayWhyEnded(guard.reason);
    return 2;
  }

  platform::HostSystemInfo system;
  QtAppControl control;
  app::TForm1 form(control, system);
  // The data module goes before the database library shuts down at exit.
  struct DataModuleEnd {
    ~DataModuleEnd() {
      catalogue::FDATASENTAKU.reset();
      data::DM.reset();
    }
  } dataModuleEnd;
  InstallTerminationSignals([&form] { form.Button3Click(); });
  app::BatchView batchView(std::cerr);
  std::unique_ptr<MainWindow> window;
  if (batch) {
    form.SetView(&batchView);
  } else {
    window = std::make_unique<MainWindow>(form);
  }
  form.FormCreate();
  catalogue::FDATASENTAKU = std::make_unique<catalogue::TFDATASENTAKU>();

  if (control.Terminated()) {
    form.FormClose();
    SayWhyEnded(control.TerminateReason());
    return 2;
  }
  if (batch) {
    form.Button1Click();
    bool printed = true;
    if (!options.reportFile.empty() || !options.pdfFile.empty() || !options.printQueue.empty()) {
      const bool keep = !options.reportFile.empty();
      form.Vellomar1->DataFile = keep ? platform::FromOsPath(options.reportFile) : std::string();
      form.ComposeCheckList(!keep);
      if (!options.pdfFile.empty()) {
        RenderOptions render;
        render.printFile = platform::OsPath(form.Vellomar1->DataFile);
        render.dpi = 300;
        if (RenderPdf(render, options.pdfFile) < 0) {
          std::cerr << "balance-check: cannot write " << options.pdfFile << "\n";
        }
      }
      if (!options.printQueue.empty()) printed = PrintCheckList(form, options.printQueue);
      if (!keep) std::remove(platform::OsPath(form.Vellomar1->DataFile).c_str());
    }
    app::WriteMemoLines(form, std::cout);
    form.FormClose();
    if (!printed) return 3;
    return form.LastRunFindings > 0 ? 1 : 0;
  }
  window->CentreOnScreen();
  window->show();
  int status = qapp.exec();
  form.FormClose();
  return status;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  BlockTerminationSignals();
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--batch") == 0) {
      options.batch = true;
    } else if (std::strcmp(argv[i], "--report") == 0 && i + 1 < argc) {
      options.reportFile = argv[++i];
    } else if (std::strcmp(argv[i], "--pdf") == 0 && i + 1 < argc) {
      options.pdfFile = argv[++i];
    } else if (std::strcmp(argv[i], "--print") == 0 && i + 1 < argc) {
      options.printQueue = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "balance-check: unknown argument " << argv[i] << "\n" << kUsage;
      return 2;
    }
  }
  if ((!options.reportFile.empty() || !options.pdfFile.empty() || !options.printQueue.empty()) &&
      !options.batch) {
    std::cerr << "balance-check: --report, --pdf and --print go with --batch\n" << kUsage;
    return 2;
  }
  const bool batch = options.batch;
  if (batch && !HasEnv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!batch && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY") && !HasEnv("QT_QPA_PLATFORM")) {
    std::cerr << "balance-check: no display to show the window on (DISPLAY is not set); "
                 "use balance-check --batch\n";
    return 2;
  }
  int qtArgc = 1;
  try {
    return Run(options, qtArgc, argv);
  } catch (...) {
    ShowCurrentException();
    return 2;
  }
}

}  // namespace ui
