/*
 * Drives one print run page by page. Open reads the form variables, opens the form and print files
 * and loads each page's orientation; Run needs the job source Open sets. For each copy, StartCopy
 * rewinds the print file and draws the first form page. PrintPages then draws document pages over
 * form pages, TurnPage moves to a new sheet or job between them, and PrintRemainingFormPages
 * finishes a longer form. A change of orientation or a pending message ends the current job and
 * begins another, and CancelRequested in the engine state stops the loop and aborts the job.
 */
#include "engine/PageLoop.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/FormVariables.h"
#include "engine/PageLocation.h"
#include "engine/PageRenderer.h"
#include "engine/PrintJob.h"
#include "engine/RunBlock.h"
#include "engine/VdbPrint.h"
#include "platform/Cp932.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

namespace engine {

using platform::Sjis;

PageLoop::PageLoop(EngineContext& context, TStartPrintDlg& start, PrintingUi& ui)
    : ctx_(context),
      start_(start),
      ui_(ui),
      e_(context.state),
      block_(context.block),
      printer_(PrinterOf(context.state)),
      startPage_(e_.CurrentPageNo) {}

// Collated copies are printed by the loop itself, one copy a job.
void PageLoop::TakeCollatedCopies() {
  TPVLMDEF& b = block_;
  // The driver is set to one uncollated copy and copiesLeft_ takes the count, so Run passes over
  // the file Copie times, one job each.
  if (b.Collate == 1 || (b.Copie > 1 && start_.Collate)) {
    start_.Collate = true;
    copiesLeft_ = b.Copie;
    b.Collate = 0;
    b.Copie = 1;
    printer_.SetDevMode(b);
  } else if ((b.DevFields & DM_COLLATE) && b.ColorMode == 1) {
    printer_.SetDevMode(b);
  }
}

bool PageLoop::Open() {
  TakeCollatedCopies();
  jobs_ = printer_.Jobs();
  if (!jobs_) throw std::runtime_error("this printer cannot print");
  // These are device pixels per tenth of a millimetre (254 tenths per inch), so 600 dpi gives
  // about 2.36.
  scaleX_ = jobs_->PixelsPerInchX() / 254.0;
  scaleY_ = jobs_->PixelsPerInchY() / 254.0;
  dpi_ = jobs_->PixelsPerInchX();
  title_ = block_.DocTitle.str();

  formNamed_ = !e_.FormFileName.empty();
  if (formNamed_) {
    HensuuYomikomi(ctx_, e_.FormFileName, 0, 0, scaleY_, scaleX_);
    if (!platform::FileExists(e_.FormFileName)) {
      ShowNotFound(e_.FormFileName);
      return false;
    }
    form_.open(platform::OsPath(e_.FormFileName), std::ios::binary);
  }
  if (e_.DataFileName.empty()) {
    platform::ShowErrorBox(Sjis("印刷ファイルの指定がありません。"));
    return false;
  }
  if (!platform::FileExists(e_.DataFileName)) {
    ShowNotFound(e_.DataFileName);
    return false;
  }
  document_.open(platform::OsPath(e_.DataFileName), std::ios::binary);
  orientations_ = PageOrientations(e_.DataFileName, block_.Orientation);
  // The form is drawn only when the block asks for it and a form file is named.
  printForm_ = block_.PrintFom && formNamed_;
  return true;
}

bool PageLoop::OrientationAt(int32_t index, int32_t& orientation) const {
  if (index < 0 || index >= static_cast<int32_t>(orientations_.size())) return false;
  orientation = orientations_[index];
  return true;
}

bool PageLoop::Even() const {
  // The parity comes from the job's page number and reaches DrawPage through Geometry.
  return jobs_->PageNumber() % 2 == 0;
}

PagePlacement PageLoop::Geometry() const {
  return {
      .dpi = dpi_, .scaleX = scaleX_, .scaleY = scaleY_, .zoom = block_.Zoom, .evenPage = Even()};
}

// Page offsets: the printable area is taken as centred on the paper.
void PageLoop::PlaceOnPaper() {
  PaperSizeMm paper = PaperDimensions(ctx_, printer_.GetPaper());
  printer_.ResetUserPaperSize();
  const PrintableSize area = printer_.PrintableArea();
  // Known paper is swapped to landscape when the printer's orientation is 1. Unknown paper is
  // taken as the printable area plus 20 each way.
  if (!e_.PaperFallback) {
    if (printer_.Orientation() == 1) std::swap(paper.width, paper.height);
  } else {
    paper = {area.width + 20, area.height + 20};
  }
  // The margin loses half the unprinted width, times 10: paper 210 with area 200 gives Rnd(5) *
  // 10, so the margin minus 50.
  e_.PageOffsetLeft = block_.LeftMargin - Rnd((paper.width - area.width) / 2.0) * 10;
  e_.PageOffsetTop = block_.TopMargin - Rnd((paper.height - area.height) / 2.0) * 10;
  e_.EvenPageExtra = block_.EvenLeftShift;
}

void PageLoop::BeginJob() {
  if (!jobs_->BeginJob(title_)) throw std::runtime_error("the printer did not start the job");
}

void PageLoop::StartNextJob(bool orientationChanges, int32_t orientation) {
  // The orientation changes only after the old job ends, and the pending message shows before the
  // new one begins.
  jobs_->EndJob();
  if (orientationChanges) printer_.SetOrientation(orientation);
  if (!e_.PendingMessage.empty()) platform::ShowInformation(e_.PendingMessage);
  BeginJob();
}

void PageLoop::ShowPageNumber() {
  char text[32];
  std::snprintf(text, sizeof text, "(Page=%d)", jobs_->PageNumber());
  ui_.SetPageMessage(text);
}

void PageLoop::DrawFormPage() {
  formEnded_ = DrawPage(ctx_, PageKind::FOM, form_, jobs_->PageCanvas(), Geometry());
}

void PageLoop::RewindForm() {
  form_.clear();
  form_.seekg(0);
}

// From the first page of the copy (or of the range), with its form page drawn.
void PageLoop::StartCopy(int32_t& index) {
  document_.clear();
  document_.seekg(0);
  e_.CurrentPageNo = startPage_;
  // Pages still to print in this copy: a range of 3 to 5 gives 3; without a range it is MaxPage.
  pagesLeft_ = start_.PageRange ? start_.ToPage - start_.FromPage + 1 : start_.MaxPage;
  ui_.SetPageMessage("");

  // With a page range the job takes the first page's orientation before anything is drawn
  // on it, so a new job never discards a form page already drawn.
  index = 0;
  int32_t o = 0;
  if (start_.PageRange) {
    SkipToPage(document_, start_.FromPage, false);
    index = start_.FromPage - 1;
    if (OrientationAt(index, o) && o != printer_.Orientation()) {
      jobs_->AbortJob();
      printer_.SetOrientation(o);
      BeginJob();
    }
  }
  if (printForm_) {
    RewindForm();
    // Wrap lets a form shorter than the range start over; with FormPageCount 0 the form stays at
    // its top.
    if (start_.PageRange && e_.FormPageCount > 0) SkipToPage(form_, start_.FromPage, true);
    DrawFormPage();
  }
}

// After a page: a new job for a new orientation or an operator message, else a new sheet;
// the next form page (the form starts over once it has ended).
void PageLoop::TurnPage(int32_t index) {
  int32_t o = 0;
  if (OrientationAt(index, o) && o != printer_.Orientation()) {
    StartNextJob(true, o);
  } else if (!e_.PendingMessage.empty()) {
    StartNextJob(false, o);
  } else {
    jobs_->NewPage();
  }
  ShowPageNumber();
  if (printForm_) {
    // formEnded_ comes from the last form page drawn; an ended form is rewound before its next
    // page.
    if (formEnded_) RewindForm();
    DrawFormPage();
  }
}

void PageLoop::PrintPages(int32_t index) {
  while (!e_.CancelRequested) {
    // Stops at the end of the print file or once this copy's page count is used up.
    if (document_.peek() == std::char_traits<char>::eof() || pagesLeft_ <= 0) break;
    --pagesLeft_;
    const int32_t offset = start_.FromPage != 1 ? start_.FromPage - 1 : 0;
    // n is the 1-based form page for this sheet. With FormPageCount 1 and FromPage 1, job pages 1,
    // 2, 3 give n 1, 2, 1; FromPage 4 shifts page 1 to n 2.
    int32_t n = (jobs_->PageNumber() + offset) % (e_.FormPageCount + 1);
    if (n == 0) n = e_.FormPageCount + 1;
    const bool pageEnded =
        !DrawPage(ctx_, PageKind::DAT, document_, jobs_->PageCanvas(), Geometry(), n - 1);
    ++index;
    // index now names the next page, whose orientation TurnPage checks. The sheet turns only when
    // more pages remain, so no empty sheet follows the last one.
    if (pageEnded && pagesLeft_ > 0) TurnPage(index);
    ++e_.CurrentPageNo;
    ui_.ProcessEvents();
  }
}

// Every page of a longer form is printed at least once.
void PageLoop::PrintRemainingFormPages() {
  // Otherwise, sheets holding the form alone follow until the form's last page has been drawn.
  if (!printForm_ || e_.CancelRequested || start_.PageRange) return;
  while (!formEnded_) {
    jobs_->NewPage();
    ShowPageNumber();
    DrawFormPage();
  }
}

void PageLoop::Run() {
  PlaceOnPaper();
  printer_.SetTTOption(1);
  int32_t o = 0;
  // The first page's orientation is set before the job begins, so no new job is needed for it.
  if (OrientationAt(startPage_ - 1, o) && o != printer_.Orientation()) printer_.SetOrientation(o);
  BeginJob();
  while (copiesLeft_ > 0) {
    int32_t index = 0;
    StartCopy(index);
    PrintPages(index);
    PrintRemainingFormPages();
    // Cancel ends the copies at once. Each later copy gets its own job, begun in the block's
    // orientation and adjusted in StartCopy when a range is set.
    copiesLeft_ = e_.CancelRequested ? 0 : copiesLeft_ - 1;
    if (copiesLeft_ > 0) {
      jobs_->EndJob();
      printer_.SetOrientation(block_.Orientation);
      BeginJob();
    }
  }
  // A cancelled run aborts the job; otherwise the job is ended.
  if (e_.CancelRequested) {
    jobs_->AbortJob();
  } else {
    jobs_->EndJob();
  }
}

}  // namespace engine
