#include "ui/BatchRun.h"

#include <unistd.h>

#include <QPrinterInfo>
#include <atomic>
#include <iostream>
#include <optional>

#include "app/BatchOutcome.h"
#include "app/BatchView.h"
#include "app/CheckRunDocument.h"
#include "engine/PrintingRun.h"
#include "platform/Cp932.h"
#include "platform/FileWrite.h"
#include "platform/InputFile.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "report/Vellomar.h"
#include "ui/Application.h"
#include "ui/PageImages.h"
#include "ui/QtPrinter.h"

namespace ui {
namespace {

using app::BatchOutcome;
using platform::Data;
using platform::Said;
using platform::Say;

// Prints the composed check list on a queue without dialogs; the reason when it could not.
Said PrintCheckList(app::TForm1& form, engine::EngineContext& context, const std::string& queue,
                    const std::string& cp932Name) {
  const int32_t index = QueueIndex(queue);
  if (index < 0) return Say("no printer queue {1}", {Data(queue)});
  engine::TPVLMDEF& block = form.Vellomar1->PrepareRunBlock(context);
  block.PrnDlg = false;
  block.PrinterNum = index;
  block.DataFile.Assign(cp932Name);
  if (!engine::StartPrint(context, block)) {
    return Say("the check list was not printed on {1}", {Data(queue)});
  }
  return {};
}

// The document's facts beside the run's own: the installation, the times, the check list.
app::CheckRunFacts Facts(const BatchOptions& options, int status, bool listWritten) {
  app::CheckRunFacts facts;
  facts.installation = app::CurrentInstallation();
  facts.started = options.started;
  facts.ended = std::chrono::system_clock::now();
  if (options.WantsCheckList()) {
    facts.checkList =
        app::CheckListFacts{options.reportFile, options.pdfFile, options.printQueue, listWritten};
  }
  facts.exitStatus = status;
  return facts;
}

// Whether everything asked for was written and printed; each failure is raised on outcome.
bool WriteCheckList(app::TForm1& form, engine::EngineContext& context, const BatchOptions& options,
                    BatchOutcome& outcome) {
  bool written = true;
  auto fail = [&](const Said& reason) {
    outcome.Raise(app::kBatchListNotWritten, reason);
    written = false;
  };
  auto notWritten = [&](const std::string& file, const std::string& why) {
    fail(why.empty() ? Say("the check list was not written: cannot write {1}", {Data(file)})
                     : Say("the check list was not written: cannot write {1}: {2}",
                           {Data(file), Data(why)}));
  };
  report::TVellomar& v = *form.Vellomar1;
  const bool keep = !options.reportFile.empty();
  v.DataFile = keep ? platform::FromOsPath(options.reportFile) : std::string();
  // A kept list is composed beside its name and put in place whole: a failure leaves the
  // earlier list as it was. The file is the one named, byte for byte, even where CP932 cannot
  // spell its name.
  std::optional<platform::WholeFileOutput> kept;
  if (keep) {
    kept.emplace(options.reportFile);
    if (!kept->Error().empty()) {
      notWritten(options.reportFile, kept->Error());
      return written;
    }
  }
  v.FileSystemName = keep ? kept->WritePath() : std::string();
  try {
    form.ComposeCheckList(!keep);
  } catch (...) {
    fail(Say("the check list was not written: {1}", {Data(CurrentExceptionText())}));
    if (v.DocumentOpen()) {
      try {
        v.EndDoc();
      } catch (...) {
      }
      // A half-written print file is no check list.
      if (!keep) platform::RemovePartialOutput(platform::OsPath(v.DataFile));
    }
    return written;
  }
  if (kept) {
    const std::string error = kept->Commit();
    if (!error.empty()) {
      notWritten(options.reportFile, error);
      return written;
    }
  }
  std::string error;
  std::optional<platform::InputFile> listFile =
      platform::InputFile::Open(keep ? options.reportFile : platform::OsPath(v.DataFile), error);
  if (!listFile) {
    fail(Say("the check list was not written: {1}", {Data(error)}));
    return written;
  }
  const std::string printFile = platform::OsPath(listFile->Cp932Name());
  if (!options.pdfFile.empty()) {
    RenderOptions render;
    render.printFile = printFile;
    render.dpi = 300;
    std::string why;
    if (RenderPdf(context, render, options.pdfFile, &why) < 0) {
      notWritten(options.pdfFile, why);
    }
  }
  if (!options.printQueue.empty()) {
    const Said why =
        !options.printSystemSilent.empty()
            ? Say("the check list was not printed: {1}", {Data(options.printSystemSilent)})
            : PrintCheckList(form, context, options.printQueue, listFile->Cp932Name());
    if (!why.english.empty()) fail(why);
  }
  if (!keep) platform::RemovePartialOutput(platform::OsPath(v.DataFile));
  return written;
}

}  // namespace

int RunBatchCheck(app::TForm1& form, engine::EngineContext& context, const BatchOptions& options) {
  BatchOutcome outcome;
  bool finished = false;
  try {
    form.Button1Click();
    finished = true;
  } catch (...) {
    // As the window's general error display would show it; the run ends here.
    outcome.Raise(app::kBatchStopped,
                  Say("the run stopped before its end: {1}", {Data(CurrentExceptionText())}));
    ShowCurrentException();
  }
  app::AddCheckRun(form.LastRun, outcome);
  bool listWritten = false;
  // A run that did not reach its end gives no check list: it would look complete.
  if (options.WantsCheckList() && finished && outcome.Status() < app::kBatchStopped) {
    listWritten = WriteCheckList(form, context, options, outcome);
  }
  std::string out;
  if (options.json) {
    app::CheckRunFacts facts = Facts(options, outcome.Status(), listWritten);
    facts.run = &form.LastRun;
    facts.datasets = &form.LastRun.Datasets;
    facts.reasons = outcome.Reasons();
    facts.reasonTexts = outcome.LocalReasons();
    out = app::CheckRunDocument(facts);
  } else {
    out = app::MemoText(form);
  }
  const Said error = WriteStandardOutput(out);
  if (!error.english.empty()) outcome.Raise(app::kBatchStopped, error);
  outcome.WriteReasons(std::cerr);
  return outcome.Status();
}

namespace {
enum OutputWriter : int { kNobody, kTheRun, kTheStuckEnd };
std::atomic<int> outputWriter{kNobody};
}  // namespace

bool TakeStandardOutputForTheStuckEnd() {
  int nobody = kNobody;
  return outputWriter.compare_exchange_strong(nobody, kTheStuckEnd);
}

Said WriteStandardOutput(const std::string& text) {
  int nobody = kNobody;
  if (!outputWriter.compare_exchange_strong(nobody, kTheRun) && nobody == kTheStuckEnd) {
    // The stuck end writes the findings so far and ends the process: a second document after
    // its one would break it.
    for (;;) pause();
  }
  std::cout.flush();
  const std::string error = platform::WriteToDescriptor(STDOUT_FILENO, text);
  // Findings that never reached the reader are not a run that ended well.
  if (error.empty()) return {};
  return Say("standard output could not be written: {1}", {Data(error)});
}

std::string EndedRunDocument(const BatchOptions& options, int status,
                             const std::vector<Said>& reasons,
                             const std::vector<app::TDatasetVisit>* datasets) {
  app::CheckRunFacts facts = Facts(options, status, false);
  facts.datasets = datasets;
  // A reason told in several lines has its English once, with the first.
  for (const Said& reason : reasons) {
    if (!reason.english.empty()) facts.reasons.push_back(reason.english);
    facts.reasonTexts.push_back(reason.local);
  }
  return app::CheckRunDocument(facts);
}

}  // namespace ui
