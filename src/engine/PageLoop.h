// The printing run's page loop: every page of the document, with its form page, for each
// copy the loop prints itself, each orientation change or operator message starting a new job.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/PageRenderer.h"
#include "engine/PrintingRun.h"

namespace engine {

struct EngineContext;
struct EngineState;
class PrintJobDevice;
class TVDBPrint;
struct TPVLMDEF;

class PageLoop {
 public:
  PageLoop(EngineContext& context, TStartPrintDlg& start, PrintingUi& ui);

  // Settles the copies, opens the form and the document; false (after its message) when
  // the run cannot start.
  bool Open();
  // Prints every copy; ends with the job ended, or aborted when the user cancelled.
  void Run();

 private:
  void TakeCollatedCopies();
  void PlaceOnPaper();
  void BeginJob();
  // Ends the job, turns the printer when the orientation changes, shows a pending message.
  void StartNextJob(bool orientationChanges, int32_t orientation);
  void StartCopy(int32_t& index);
  void PrintPages(int32_t index);
  void TurnPage(int32_t index);
  void PrintRemainingFormPages();
  void DrawFormPage();
  void RewindForm();
  void ShowPageNumber();
  bool OrientationAt(int32_t index, int32_t& orientation) const;
  bool Even() const;
  // The printer's page at the block's zoom, shifted on even pages.
  PagePlacement Geometry() const;

  EngineContext& ctx_;
  TStartPrintDlg& start_;
  PrintingUi& ui_;
  EngineState& e_;
  TPVLMDEF& block_;
  TVDBPrint& printer_;
  PrintJobDevice* jobs_ = nullptr;  // the printer's, once the copies are settled
  double scaleX_ = 1, scaleY_ = 1;
  int32_t dpi_ = 0;
  std::string title_;
  int32_t startPage_;
  int32_t copiesLeft_ = 1;
  int32_t pagesLeft_ = 0;
  std::ifstream form_, document_;
  std::vector<int32_t> orientations_;
  bool formNamed_ = false, printForm_ = false, formEnded_ = false;
};

}  // namespace engine
