// Batch mode after the start-up: the check run, the check list as asked, the text area's
// lines on standard output and the exit status with its reasons on standard error.
#pragma once

#include <string>

#include "app/Form1.h"

namespace ui {

struct BatchOptions {
  std::string reportFile;  // file-system names
  std::string pdfFile;
  std::string printQueue;
};

// Returns the exit status (app::BatchStatus).
int RunBatchCheck(app::TForm1& form, const BatchOptions& options);

}  // namespace ui
