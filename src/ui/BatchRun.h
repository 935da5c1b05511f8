// Batch mode after the start-up: the check run, the check list as asked, the text area's
// lines on standard output and the exit status with its reasons on standard error.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "platform/Language.h"

namespace engine {
struct EngineContext;
}

namespace ui {

struct BatchOptions {
  std::string reportFile;  // file-system names
  std::string pdfFile;
  std::string printQueue;
  bool json = false;   // one JSON document on standard output instead of the text area's lines
  bool quiet = false;  // no status lines: the findings and the reasons only
  // Why the print system cannot be asked (it did not answer at start-up); empty when it can.
  std::string printSystemSilent;
  std::chrono::system_clock::time_point started = std::chrono::system_clock::now();

  // --report, --pdf or --print: the check list is composed.
  bool WantsCheckList() const {
    return !reportFile.empty() || !pdfFile.empty() || !printQueue.empty();
  }
};

// Returns the exit status (app::BatchStatus). The check list is composed, drawn and printed in
// the engine context.
int RunBatchCheck(app::TForm1& form, engine::EngineContext& context, const BatchOptions& options);

// Writes the text to standard output; empty when all of it was written, else the reason line
// (a full disk, a closed descriptor, a reader gone). Standard output takes one writer: when the
// stuck run's end has taken it, this waits for that end (the process's) and writes nothing.
platform::Said WriteStandardOutput(const std::string& text);
// Takes standard output for the end of a run stuck at a signal (from any thread): false when
// the run's own document or findings have begun to go there (the run has then left every
// database call and ends by itself), and nothing else may be written there.
bool TakeStandardOutputForTheStuckEnd();

// The JSON document of a batch check that ends without a run of its own: at start-up
// (datasets none), or at a termination signal while a database call hangs (the entries
// finished so far). reasons are UTF-8, the final one last; one without English continues the
// one before it.
std::string EndedRunDocument(const BatchOptions& options, int status,
                             const std::vector<platform::Said>& reasons,
                             const std::vector<app::TDatasetVisit>* datasets);

}  // namespace ui
