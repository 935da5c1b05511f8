// TImageDispForm: the preview window's state and handlers. The window shows a print
// file page by page with its form file under each page; it draws nothing itself but
// asks DrawPage for the form page and the document page.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/EngineContext.h"
#include "engine/PageScan.h"
#include "engine/RunBlock.h"
#include "platform/Deferral.h"
#include "preview/PreviewView.h"

namespace preview {

class Tfmyohaku;

// The header settings a preview keeps until a load replaces them: A4, no margins, no net or
// user colours, the form printed.
engine::TPVLMDEF NoHeaderSettings();

// What a page's paint reads besides the engine context: the paint box, the zoom, and where
// the print file's pages begin (empty when the page map does not hold for the file).
struct PaintInputs {
  int32_t width = 0, height = 0, ppi = 0, zoom = 0;
  double scaleX = 0, scaleY = 0;
  std::vector<uint64_t> pageStarts;
  bool operator==(const PaintInputs&) const = default;
};

// The next page drawn ahead of the user's turn, on another thread, in a context of its own
// copied from the preview's; its boxes and log lines wait until the page is shown.
struct PageAhead {
  PaintInputs inputs;
  engine::DrawingState before;  // the preview's drawing state the page was drawn from
  std::unique_ptr<engine::EngineContext> context;
  platform::Deferral effects;
  bool painted = false;
};

// Draws the page ahead onto the canvas; safe on any thread.
void PaintAhead(PageAhead& ahead, engine::Canvas& canvas);

class TImageDispForm {
 public:
  // The window's logic over a document of the block, drawn and printed in the context.
  TImageDispForm(engine::EngineContext& context, engine::TPVLMDEF& block, PreviewView& view);

  // A paint, a save or a load is under way: its image is not the page's yet, and the buttons
  // wait.
  bool Busy() const { return busy_; }
  // The zoom: the page at ZoomStep() × 10 %.
  int32_t ZoomStep() const { return zoomStep_; }

  // ShowPreview's step before the window shows: buttons by Permit, CurrentPage and
  // ImageOut, the caption.
  void PrepareControls();

  void FormShow();
  void FormCreate();  // set-up, once per window; asks for the first page's paint
  void FormResize();  // layout
  // The window's size changed: until the user zooms, the zoom follows the window with the
  // largest step that fits (a window manager maximises the window only after it is shown).
  void WindowResized();
  void FormDeactivate();
  void FormClose();

  // True when the paint box was filled and the page drawn; false when nothing was painted
  // (also before set-up, which chooses the page and its number).
  bool ImagePaintBoxPaint(engine::Canvas& canvas);
  // The page after the one shown, ready to be drawn ahead; nullptr when there is none.
  std::unique_ptr<PageAhead> NextPageAhead() const;
  // Whether the page drawn ahead is exactly what the paint box would draw now: then the
  // context takes the state that drawing left, its boxes and log lines are shown, and true.
  bool UseAhead(PageAhead& ahead);
  // Whether the page drawn ahead would be used now (UseAhead's test, nothing taken): one that
  // would not is not worth waiting for.
  bool AheadFits(const PageAhead& ahead) const;

  void ZoomJustButtonClick();
  void SpeedButton3Click();
  void ZoomInButtonClick();
  void ZoomOutButtonClick();
  void ZoomDisp();

  void DispPrev();
  void DispNext();
  void Top_PageClick();
  void Bottom_PageClick();
  void PgJumpClick();
  // The same box with the page shown filled in (the go-to-page key).
  void PgJumpFromShown();

  void PrintButtonClick();
  void CurrentPageClick();
  void PrintSetupButtonClick();
  void SB_MARGINClick();
  void ImageSave_Click();
  void ImageOpen_Click();
  void ImageOpenCancel_Click();
  void CloseButtonClick();

  // leftOnly: the left button down and no Shift, Ctrl or Alt.
  void ImagePaintBoxMouseDown(int32_t x, int32_t y, bool leftOnly);
  void ImagePaintBoxMouseMove(int32_t x, int32_t y, bool leftOnly);
  void ImagePaintBoxMouseUp();

  // The page shown (1 for the first).
  int32_t PreviewPage() const { return context_.state.PreviewPage; }
  // The page's own orientation on the printer; lays out again when it changes.
  void ApplyPageOrientation();

  std::vector<std::string> PageOrientationList;
  double ScaleX = 0, ScaleY = 0;
  int32_t DragX = 0, DragY = 0;
  // The header settings a load replaces (engine::CopyHeaderSettings), kept for cancelling
  // the load; until a load keeps them: A4, no margins, no colours, the form printed.
  engine::TPVLMDEF SavedSettings = NoHeaderSettings();
  bool PreviewResult = false;
  Tfmyohaku* MarginDialog = nullptr;

 private:
  // The page box, offering a page; the page answered is shown.
  void JumpAsking(const std::string& offered);
  struct Fit {
    bool found = false;
    int32_t step = 0, width = 0, height = 0;
  };
  Fit FitZoom() const;
  void ShowWherePage();
  void GoToPage(int32_t page);
  void RebuildForFile();  // the load's step 7
  // Where the pages of the print file begin, and their orientations, in one pass.
  void ReadPageMap();
  void FillOrientationList();
  void SetPageNumberTotals();
  PaintInputs Inputs() const;
  void LoadFile(const std::string& chosen);
  void PrintWith(bool currentPageOnly);

  engine::EngineContext& context_;
  engine::TPVLMDEF& block_;
  PreviewView& view_;
  int32_t zoomStep_ = 10;  // 5..20: the page at zoomStep_ × 10 %
  bool busy_ = false;      // a paint, a save or a load is under way
  bool setUpDone_ = false;
  bool zoomFollowsWindow_ = false;  // from set-up until the user zooms
  engine::PageMap pageMap_;
  std::string pageMapFile_;
};

}  // namespace preview
