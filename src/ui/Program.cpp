#include "ui/Program.h"

#include <unistd.h>
#include <memory>

#include <QFontDatabase>
#include <QStyleFactory>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "app/BatchOutcome.h"
#include "app/BatchView.h"
#include "app/Form1.h"
#include "app/StartupGuards.h"
#include "catalogue/DataSentaku.h"
#include "data/DataModule.h"
#include "data/EmbeddedLockFolder.h"
#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "platform/BatchDialogs.h"
#include "platform/CommandLine.h"
#include "platform/Cp932.h"
#include "platform/FileWrite.h"
#include "platform/Language.h"
#include "platform/PrintSystem.h"
#include "platform/SystemInfo.h"
#include "platform/UserFolders.h"
#include "platform/Version.h"
#include "report/Vellomar.h"
#include "ui/Application.h"
#include "ui/BatchRun.h"
#include "ui/BigHintWindow.h"
#include "ui/FaceMap.h"
#include "ui/MainWindow.h"
#include "ui/PainterCanvas.h"
#include "ui/PreviewWindow.h"
#include "ui/PrintingWindows.h"
#include "ui/QtAppControl.h"
#include "ui/QtDialogs.h"
#include "ui/QtMessages.h"
#include "ui/QtPrinter.h"
#include "ui/QtText.h"
#include "ui/StartupFailureBox.h"
#include "ui/TerminationSignals.h"
#include "ui/Translations.h"

namespace ui {
namespace {

const char* const kUsage =
    N_("usage: balance-check                           the check tool with its window\n"
       "       balance-check --help | -h               this text\n"
       "       balance-check --version                 the version\n"
       "       balance-check --batch [--json] [--quiet] [--report FILE.vlm]\n"
       "                     [--pdf FILE.pdf] [--print QUEUE]\n"
       "                                               start-up and check without a window;\n"
       "                                               --json writes one JSON document in place\n"
       "                                               of the findings' lines, --quiet writes no\n"
       "                                               status lines (only the findings and the\n"
       "                                               reasons), --report keeps the check list\n"
       "                                               as a print file, --pdf draws its pages\n"
       "                                               into a PDF, --print prints it on a\n"
       "                                               printer queue\n"
       "       --workers N                             check N datasets at once (default: one\n"
       "                                               per core; through a server four per\n"
       "                                               core, at most 8)\n"
       "       --read-only                             write nothing to any database: settings\n"
       "                                               that are missing are taken at their\n"
       "                                               defaults (a normal run writes them, and\n"
       "                                               the operator's SYSDEF row)\n"
       "exit status in batch mode (the largest that applies):\n"
       "  0  no dataset had findings and every selected dataset was checked\n"
       "  1  at least one dataset had findings\n"
       "  2  the tool ended at start-up (or the command line is wrong)\n"
       "  3  the check list could not be written (--report, --pdf) or printed (--print)\n"
       "  4  some datasets could not be checked (listed, each with its reason on standard\n"
       "     error)\n"
       "  5  the run stopped before its end (an error after the start-up, or a signal), or\n"
       "     standard output could not be written\n"
       "The findings (or the JSON document) go to standard output in every case; the reason\n"
       "ends standard error (at start-up: what failed, where, and what to do).\n");

struct Options {
  bool batch = false;
  BatchOptions batchOptions;
  int workers = 0;        // datasets checked at once; 0: the default of the connection
  bool readOnly = false;  // nothing written to any database
};

// The installation as the report component sees it: fonts through the face map, and the
// printer of the context's engine (started before any report is composed).
report::TVellomarHost VellomarHost(engine::EngineContext& context) {
  report::TVellomarHost host;
  host.isFontInstalled = [](const std::string& face) {
    return QFontDatabase::families().contains(MappedFace(Q(face)));
  };
  host.currentPrinterIndex = [&context] {
    QtPrinterBackend* printer = EnginePrinter(context);
    return printer ? printer->CurrentPrinterIndex() : -1;
  };
  host.currentCopies = [&context] {
    QtPrinterBackend* printer = EnginePrinter(context);
    return printer ? std::max(1, printer->Settings().dmCopies) : 1;
  };
  return host;
}

constexpr int kStopGraceMs = 3000;

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// On the termination watch's thread, while the main thread is stuck: the findings so far and
// the reason, then the end (unless the run's own output has begun). Plain writes: the main thread
// may hold the streams' locks.
void EndStuck(const Options& options, const app::BatchView& view) {
  // The run reached its end and is writing what it found: a second document would break the
  // first, and the run ends by itself.
  if (!TakeStandardOutputForTheStuckEnd()) return;
  const platform::Said reason = platform::Say(
      "the run stopped before its end: a termination signal, while a call to a "
      "database server or the print system did not return within {1} s",
      {platform::Data(std::to_string(kStopGraceMs / 1000))});
  const app::BatchView::SoFar soFar = view.Snapshot();
  const platform::Said inHand = app::StoppedInHandLine(soFar.inHand);
  std::vector<platform::Said> reasons;
  if (!inHand.english.empty()) reasons.push_back(inHand);
  reasons.push_back(reason);
  if (options.batch && options.batchOptions.json) {
    // The entries the workers still hold follow those finished: every dataset the run may have
    // written into is named.
    std::vector<app::TDatasetVisit> named = soFar.datasets;
    for (const app::TDatasetInHand& held : soFar.inHand) {
      named.push_back(app::StoppedInHand(held));
    }
    WriteAll(STDOUT_FILENO,
             EndedRunDocument(options.batchOptions, app::kBatchStopped, reasons, &named));
  } else if (options.batch) {
    std::string out;
    for (const std::string& line : soFar.memo) out += line + "\n";
    WriteAll(STDOUT_FILENO, out);
  }
  if (!inHand.english.empty()) WriteAll(STDERR_FILENO, "balance-check: " + inHand.local + "\n");
  WriteAll(STDERR_FILENO, "balance-check: " + reason.local + "\n");
  _exit(app::kBatchStopped);
}

bool HasEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The start-up's end on standard error, each line of the operator's text as one line, and as
// the batch check's document when one is asked (its reason in English, for scripts).
void SayWhyEnded(const Options& options, const app::StartupFailure& failure) {
  std::string text;
  std::vector<platform::Said> reasons;
  for (const std::string& line : failure.lines) {
    const std::string utf8 = platform::Cp932ToUtf8(line);
    text += "balance-check: " + utf8 + "\n";
    // One English reason for scripts; each line the operator reads beside it.
    reasons.push_back({reasons.empty()
                           ? "ended at start-up: " + platform::Cp932ToUtf8(failure.reason)
                           : std::string(),
                       utf8});
  }
  platform::Said unwritten;
  if (options.batch && options.batchOptions.json) {
    unwritten = WriteStandardOutput(
        EndedRunDocument(options.batchOptions, app::kBatchStartupEnded, reasons, nullptr));
  }
  std::cerr << text << std::flush;
  if (!unwritten.english.empty()) std::cerr << "balance-check: " << unwritten.local << std::endl;
}

// The start-up's end told: on standard error, and in window mode in its box too.
void TellStartupEnded(const Options& options, const app::StartupFailure& failure) {
  SayWhyEnded(options, failure);
  if (!options.batch) StartupFailureBox(failure)->exec();
}

int Run(Options& options, const std::optional<app::StartupFailure>& engineLockFailure, int& argc,
        char** argv) {
  const bool batch = options.batch;
  if (batch) RouteQtMessagesToLog();
  Application qapp(argc, argv);
  // Qt's application sets the locale from the environment: the run's language stays.
  platform::UseLanguageAgain();
  // The watch covers the whole life of the process, the engine's start and printing included:
  // a call that never returns (a server or a print system gone silent) must not keep the tool
  // alive after a signal. The form it stops is handed to it once it exists.
  struct FormSlot {
    std::mutex mutex;
    app::TForm1* form = nullptr;
    bool signalled = false;
  } slot;
  app::BatchView batchView(
      std::cerr,
      options.batchOptions.json ? app::BatchView::Keeps::Datasets : app::BatchView::Keeps::Memo,
      options.batchOptions.quiet);
  TerminationWatch watch(
      [&slot] {
        app::TForm1* form = nullptr;
        {
          std::lock_guard<std::mutex> lock(slot.mutex);
          form = slot.form;
        }
        if (form) form->Button3Click();
      },
      [&options, &batchView] { EndStuck(options, batchView); }, kStopGraceMs,
      // The check run's workers see the stop at once: no dataset is opened after the signal.
      [&slot] {
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.signalled = true;
        if (slot.form) slot.form->StopSignalled = true;
      });
  qapp.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  InstallJapanese(qapp);
  InstallFaceMap();
  // The program's report engine: what it draws, previews and prints works in this context.
  auto context = std::make_unique<engine::EngineContext>();
  InstallBitmapLoader(*context);
  // A batch check that composes no check list needs neither the engine's faces nor the
  // printer, whose start (the print system's client) is most of the engine's start-up.
  BatchOptions& b = options.batchOptions;
  // The print system's client waits for ever on a scheduler that never answers: a batch job
  // that prints asks it once first, with a bound, and without an answer prints nothing.
  if (batch && !b.printQueue.empty()) {
    b.printSystemSilent = platform::PrintSystemSilence();
  }
  if (!batch || b.WantsCheckList()) {
    // A check list kept as a file or drawn into a PDF needs no printer: its paper is its own,
    // and the print system is not asked.
    const bool printer = !batch || (!b.printQueue.empty() && b.printSystemSilent.empty());
    StartEngine(*context, printer ? EngineStart::WithPrinter : EngineStart::WithoutPrinter);
  }
  // Qt's messages (routed in batch mode) go to this context's log while it lives.
  QtMessagesLog qtMessagesLog(*context);
  InstallPreview(*context);
  const std::unique_ptr<engine::PrintingUi> printing = MakePrintingUi(*context, batch);
  context->printingUi = printing.get();
  InstallBigHintWindow();
  struct EngineEnd {
    engine::EngineContext& context;
    ~EngineEnd() { engine::EngineShutDown(context); }
  } engineEnd{*context};

  QtDialogs qtDialogs;
  platform::BatchDialogs batchDialogs(std::cerr);
  const platform::DialogsInUse dialogs(batch ? static_cast<platform::Dialogs&>(batchDialogs)
                                             : qtDialogs);

  if (engineLockFailure) {
    TellStartupEnded(options, *engineLockFailure);
    return 2;
  }
  app::StartupGuard guard = app::RunStartupGuards();
  if (guard.outcome != app::StartupGuard::Started) {
    TellStartupEnded(options, guard.failure);
    return 2;
  }

  platform::HostSystemInfo system;
  QtAppControl control;
  app::TForm1 form(control, system, *context, VellomarHost(*context));
  form.CheckWorkers = options.workers;
  form.ReadOnly = options.readOnly;
  // The data module goes before the database library shuts down at exit.
  struct DataModuleEnd {
    ~DataModuleEnd() {
      catalogue::FDATASENTAKU.reset();
      data::DM.reset();
    }
  } dataModuleEnd;
  struct FormInSlot {
    FormSlot& slot;
    FormInSlot(FormSlot& s, app::TForm1& form) : slot(s) {
      std::lock_guard<std::mutex> lock(slot.mutex);
      slot.form = &form;
      form.StopSignalled = slot.signalled;
    }
    ~FormInSlot() {
      std::lock_guard<std::mutex> lock(slot.mutex);
      slot.form = nullptr;
    }
  } formInSlot(slot, form);
  std::unique_ptr<MainWindow> window;
  if (batch) {
    form.SetView(&batchView);
  } else {
    // Shown before the system database is opened, which may take a far server's time.
    window = std::make_unique<MainWindow>(form);
    window->CentreOnScreen();
    window->show();
    form.StartInBackground = true;
  }
  form.FormCreate();
  catalogue::FDATASENTAKU = std::make_unique<catalogue::TFDATASENTAKU>();

  // The window closed by the user while the start-up waited: an end asked for, not a failure.
  // (A signal in batch mode still ends the start-up with its status.)
  if (!batch && control.Terminated() && form.StopRequested && control.TerminateReason().empty()) {
    form.FormClose();
    return 0;
  }
  if (control.Terminated()) {
    form.FormClose();
    window.reset();
    // A signal during the start-up ends it too, with no failure of its own.
    TellStartupEnded(options, form.StartFailure ? *form.StartFailure : app::StartupStopped());
    return 2;
  }
  if (batch) {
    const int status = RunBatchCheck(form, *context, options.batchOptions);
    form.FormClose();
    return status;
  }
  // A check asked for while the start-up waited runs now.
  if (form.RunAskedWhileStarting) {
    QTimer::singleShot(0, window.get(), [&window] { window->ClickCheck(); });
  }
  int status = qapp.exec();
  form.FormClose();
  return status;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  platform::ReserveStandardDescriptors();
  platform::UseLanguage(platform::LanguageAsked());
  // A reader gone from standard output is an error to report, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  Options options;
  static constexpr platform::KnownOption kOptions[] = {
      {"--batch"},       {"--json"},          {"--report", true}, {"--pdf", true},
      {"--print", true}, {"--workers", true}, {"--help"},         {"-h"},
      {"--version"},     {"--quiet"},         {"--read-only"}};
  const platform::CommandLine line = platform::ReadCommandLine(argc, argv, kOptions);
  auto wrong = [](const std::string& why) {
    return platform::RefuseCommandLine(std::cerr, "balance-check", why);
  };
  if (!line.error.empty()) return wrong(line.error);
  for (const platform::CommandArgument& a : line.arguments) {
    std::string* text = a.option == "--report"  ? &options.batchOptions.reportFile
                        : a.option == "--pdf"   ? &options.batchOptions.pdfFile
                        : a.option == "--print" ? &options.batchOptions.printQueue
                                                : nullptr;
    // An empty value would silently ask for nothing: refused like a missing one.
    if ((text || a.option == "--workers") && a.value.empty()) {
      return wrong(platform::Tf("{1} takes no empty value", {a.option}));
    }
    if (a.option == "--report" || a.option == "--pdf") {
      const std::string problem = platform::OutputFileProblem(a);
      if (!problem.empty()) return wrong(problem);
    }
    if (text) {
      *text = a.value;
    } else if (a.option == "--workers") {
      const std::optional<int> n = platform::WholeNumber(a.value, 1, 64);
      if (!n) return wrong(platform::T("--workers takes a number from 1 to 64"));
      options.workers = *n;
    } else if (a.option == "--batch") {
      options.batch = true;
    } else if (a.option == "--json") {
      options.batchOptions.json = true;
    } else if (a.option == "--quiet") {
      options.batchOptions.quiet = true;
    } else if (a.option == "--read-only") {
      options.readOnly = true;
    } else if (a.option == "--help" || a.option == "-h") {
      std::cout << platform::T(kUsage);
      return 0;
    } else if (a.option == "--version") {
      std::cout << "balance-check " << platform::kVersion << "\n";
      return 0;
    } else {
      return wrong(platform::Tf("unexpected argument {1}", {a.value}));
    }
  }
  const BatchOptions& b = options.batchOptions;
  if ((b.WantsCheckList() || b.json || b.quiet) && !options.batch) {
    return wrong(platform::T("--json, --quiet, --report, --pdf and --print go with --batch"));
  }
  const bool batch = options.batch;
  if (batch && !HasEnv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!batch && !HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY") && !HasEnv("QT_QPA_PLATFORM")) {
    std::cerr << "balance-check: "
              << platform::T(
                     "no display to show the window on (DISPLAY is not set); use "
                     "balance-check --batch")
              << "\n";
    return 2;
  }
  // What the environment names but the tool may not trust is said, and passed over by the
  // libraries too (Qt would make a relative runtime folder in the working folder).
  for (const platform::RefusedFolder& refused : platform::RefusedUserFolders()) {
    std::cerr << "balance-check: " << refused.Line() << "\n";
    unsetenv(refused.variable.c_str());
  }
  // In place of a refused runtime folder, the one the tool itself takes (/run/user/UID).
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    const std::string runtime = platform::RuntimeFolder();
    if (!runtime.empty()) {
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    } else {
      // None (cron, ssh, a service): the tool's locks stay in /tmp, where the product's are
      // looked for, and Qt gets a private folder of the user's rather than making
      // /tmp/runtime-USER and warning about it.
      platform::KeepRuntimeFolder({});
      const std::string own = platform::PrivateRuntimeFolder();
      if (!own.empty()) setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    }
  }
  // Before any thread: the embedded engine fixes its lock folder at its first use.
  const data::EngineLockFolder engineLock = data::PrepareEmbeddedLockFolder();
  if (!engineLock.note.empty()) std::cerr << "balance-check: " << engineLock.note << "\n";
  std::optional<app::StartupFailure> engineLockFailure;
  if (!engineLock.error.empty()) {
    engineLockFailure = app::EngineLockFolderUnusable(engineLock.folder, engineLock.error);
    // Without a window the end is told at once; with one, once the box can be shown.
    if (batch) {
      SayWhyEnded(options, *engineLockFailure);
      return 2;
    }
  }
  int qtArgc = 1;
  try {
    return Run(options, engineLockFailure, qtArgc, argv);
  } catch (...) {
    ShowCurrentException();
    return 2;
  }
}

}  // namespace ui
