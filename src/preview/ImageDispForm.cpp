/*
 * Controller of the print preview window: it lays out a paper panel and a paint box at a zoom
 * step, paints one page of the print file over its form page, and handles paging, zoom, printing,
 * margins and the saving and loading of print files. FormCreate must run first: painting, the
 * page-ahead path and window-driven zoom all check setUpDone_, and it reads the page map that page
 * skipping, totals and orientations reuse. busy_ keeps a paint, save or load from starting inside
 * another. A page can be painted ahead on a copy of the engine's context (NextPageAhead,
 * PaintAhead), then adopted by UseAhead only when AheadFits still holds.
 */
#include "preview/ImageDispForm.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>

#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/FormVariables.h"
#include "engine/PageLocation.h"
#include "engine/PageRenderer.h"
#include "engine/PrintFile.h"
#include "engine/PrintingRun.h"
#include "engine/VdbPrint.h"
#include "platform/Cp932.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "preview/MarginDialog.h"
#include "preview/PreviewFiles.h"

namespace preview {

using engine::Rnd;
using platform::Sjis;

namespace {

// Every handler catches its own failures: a line in the engine's error log, no box.
void Logged(engine::EngineContext& engine, const char* context, const std::function<void()>& body) {
  // Only failures derived from std::exception are caught; the rest of the body after the throw is
  // skipped, and the caller goes on with its following steps.
  try {
    body();
  } catch (const std::exception& e) {
    engine::LogFailureQuietly(engine, Sjis(context), e.what());
  }
}

// Busy for the length of a paint, a save or a load, however it ends.
class BusyScope {
 public:
  // The flag is set to false on exit, not restored to what it was before, so every caller checks
  // busy_ before making a scope.
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

std::string ZoomText(int32_t step) {
  char text[32];
  // The percent sign goes in as an argument so that it is never read as a format directive: step
  // 10 gives "100%", step 5 gives "50%".
  std::snprintf(text, sizeof text, "%d%s", step * 10, "%");
  return text;
}

// R(ppi × mm / 25.4 × step / 10): millimetres on the screen at a zoom step.
int32_t ScreenPixels(int32_t ppi, double mm, int32_t step) {
  // Example: 96 ppi, 210 mm, step 10 gives 96 × 210 / 25.4 ≈ 793.7, so 794 pixels; at step 5 it is
  // about 396.9, so 397.
  return Rnd(ppi * mm / 25.4 * step / 10.0);
}

}  // namespace

// Settings for a print file that has no header: paper size code 9, zero orientation, margins and
// colours, and the form page printed.
engine::TPVLMDEF NoHeaderSettings() {
  engine::TPVLMDEF b;
  b.PaperSize = 9;
  b.OutPutPaper = b.Orientation = b.TopMargin = b.LeftMargin = 0;
  b.NetColor1 = b.NetColor2 = b.UserColor1 = b.UserColor2 = 0;
  b.PrintFom = true;
  return b;
}

TImageDispForm::TImageDispForm(engine::EngineContext& context, engine::TPVLMDEF& block,
                               PreviewView& view)
    : context_(context), block_(block), view_(view) {}

void TImageDispForm::PrepareControls() {
  if (!block_.Title.empty()) view_.SetCaption(block_.Title.str());
  if (!block_.Permit) {
    for (Control c : {Control::PrintButton, Control::PrintSetupButton, Control::ImageOut,
                      Control::ImageOpen, Control::CurrentPage}) {
      view_.SetControlEnabled(c, false);
    }
  }
  view_.SetControlVisible(Control::CurrentPage, block_.CurrentPage);
  view_.SetControlEnabled(Control::ImageOut, block_.ImageOut);
  view_.SetControlEnabled(Control::ImageOpen, block_.ImageOut);
  // With image output off, the page number text is moved to 20 pixels right of the current-page
  // control's right edge.
  if (!block_.ImageOut) view_.MoveWherePage(view_.ControlRight(Control::CurrentPage) + 20);
}

void TImageDispForm::FormShow() {
  // Pixels per 0.1 mm of paper: 96 ppi gives 96 / 254 ≈ 0.378. The form file's variables are then
  // read at these scales.
  ScaleX = ScaleY = view_.PixelsPerInch() / 254.0;
  engine::HensuuYomikomi(context_, context_.state.FormFileName, 0, 0, ScaleY, ScaleX);
}

void TImageDispForm::FormCreate() {
  // Set before the work, so a second call does nothing even when the first one failed partway.
  if (setUpDone_) return;
  setUpDone_ = true;
  Logged(context_, "PREVIEW.FormCreate", [&] {
    PreviewResult = true;
    view_.WrapPaperPanelScrolling();
    zoomStep_ = block_.Zoom;
    view_.ShowZoomText(ZoomText(zoomStep_));
    // The page map comes first: SetPageNumberTotals and FillOrientationList reuse it when it
    // belongs to the current data file.
    ReadPageMap();
    SetPageNumberTotals();
    FormResize();
    ShowWherePage();
    // A step that shows the whole page replaces the block's zoom when one exists; otherwise the
    // block's step stays.
    const Fit fit = FitZoom();
    if (fit.found) {
      zoomStep_ = fit.step;
      view_.ShowZoomText(ZoomText(fit.step));
      FormResize();
    }
    MarginDialog = &view_.CreateMarginDialog();
    FillOrientationList();
    ApplyPageOrientation();
    // Reached only when nothing above threw, so a failed set-up leaves the zoom fixed.
    zoomFollowsWindow_ = true;
  });
  // Paints before set-up drew nothing: the page and its number are known only now.
  view_.RepaintPaintBox();
}

void TImageDispForm::WindowResized() {
  if (setUpDone_ && zoomFollowsWindow_) {
    const Fit fit = FitZoom();
    if (fit.found && fit.step != zoomStep_) {
      zoomStep_ = fit.step;
      // ZoomDisp lays the window out again itself, so the FormResize below would be a second pass.
      ZoomDisp();
      return;
    }
  }
  FormResize();
}

TImageDispForm::Fit TImageDispForm::FitZoom() const {
  engine::TVDBPrint& printer = engine::PrinterOf(context_.state);
  engine::PaperSizeMm paper = engine::PaperDimensions(context_, printer.GetPaper());
  // Orientation 1 is shown with the paper's width and height swapped.
  if (printer.Orientation() == 1) std::swap(paper.width, paper.height);
  const int32_t ppi = view_.PixelsPerInch();
  const ViewSize box = view_.ScrollBoxSize();
  // Steps from 20 down to 5, so the largest fitting one wins. Example at 96 ppi with 210 × 297 mm
  // paper: step 10 needs a box at least 794 + 15 wide and 1123 plus the panel's top offset high.
  // When even step 5 does not fit, the empty Fit is returned and callers check found.
  for (int32_t n = 20; n >= 5; --n) {
    const int32_t w = ScreenPixels(ppi, paper.width, n);
    const int32_t h = ScreenPixels(ppi, paper.height, n);
    if (box.width >= w + 15 && box.height >= h + view_.PaperPanelTop()) return {true, n, w, h};
  }
  return {};
}

void TImageDispForm::FormResize() {
  Logged(context_, "PREVIEW.FormResize", [&] {
    view_.ScrollTo(0, 0);
    engine::TVDBPrint& printer = engine::PrinterOf(context_.state);
    engine::PaperSizeMm paper = engine::PaperDimensions(context_, printer.GetPaper());
    printer.ResetUserPaperSize();
    const engine::PrintableSize area = printer.PrintableArea();
    const int32_t ppi = view_.PixelsPerInch();
    const int32_t step = zoomStep_;
    int32_t panelWidth, panelHeight;
    // With a paper fallback the panel is sized from the printable area plus 10 mm and 2 pixels,
    // not from the paper.
    if (!context_.state.PaperFallback) {
      if (printer.Orientation() == 1) std::swap(paper.width, paper.height);
      panelWidth = ScreenPixels(ppi, paper.width, step);
      panelHeight = ScreenPixels(ppi, paper.height, step);
    } else {
      panelWidth = ScreenPixels(ppi, area.width + 10, step) + 2;
      panelHeight = ScreenPixels(ppi, area.height + 10, step) + 2;
    }
    // Centred in the window after keeping 15 pixels: a 1000-pixel window and a 794-pixel panel
    // give (1000 − 794 − 15) / 2 = 95.5, so about 96; any result under 16 becomes 15.
    int32_t left = Rnd((view_.WindowWidth() - panelWidth - 15) / 2.0);
    if (left < 16) left = 15;
    view_.PlacePaperPanel(left, panelWidth, panelHeight);
    const int32_t boxWidth = ScreenPixels(ppi, area.width, step) + 2;
    const int32_t boxHeight = ScreenPixels(ppi, area.height, step) + 2;
    // The paint box covers the printable area plus 2 pixels and is centred in the paper panel.
    view_.PlacePaintBox(Rnd((panelWidth - boxWidth) / 2.0), Rnd((panelHeight - boxHeight) / 2.0),
                        boxWidth, boxHeight);
    // The printer's unprintable margins, taken as equal on both sides (0.1 mm).
    const int32_t unprintableLeft = Rnd((paper.width - area.width) / 2.0) * 10;
    const int32_t unprintableTop = Rnd((paper.height - area.height) / 2.0) * 10;
    // The block's margins less the unprintable part; with a left margin of 100 and 40 unprintable,
    // the engine's offset is 60.
    context_.state.PageOffsetLeft = block_.LeftMargin - unprintableLeft;
    context_.state.PageOffsetTop = block_.TopMargin - unprintableTop;
    context_.state.EvenPageExtra = block_.EvenLeftShift;
  });
}

void TImageDispForm::FormDeactivate() {
  Logged(context_, "PREVIEW.FormDeactivate", [&] { view_.BringToFront(); });
}

void TImageDispForm::FormClose() {
  // With the list empty, ApplyPageOrientation finds no entry for any page and leaves the printer's
  // orientation alone.
  PageOrientationList.clear();
}

namespace {

// With a page map, this seeks straight to the page's stored byte offset, and page numbers outside
// 1 to the map's entry count give false. With no map, the document is read from its top.
bool SkipToDocumentPage(std::istream& document, const PaintInputs& inputs, int32_t page) {
  // The page map finds the page at once; reading from the top finds the same place.
  if (!inputs.pageStarts.empty()) {
    if (page < 1 || page > static_cast<int32_t>(inputs.pageStarts.size())) return false;
    return static_cast<bool>(
        document.seekg(static_cast<std::streamoff>(inputs.pageStarts[page - 1])));
  }
  return engine::SkipToPage(document, page, false);
}

// The page the context shows, with its form page, over the whole paint box.
bool PaintPage(engine::EngineContext& context, const PaintInputs& inputs, engine::Canvas& canvas) {
  // True only once the background has been filled, so a missing data file reports false after its
  // error box.
  bool painted = false;
  Logged(context, "PREVIEW.ImageBoxPaint", [&] {
    engine::EngineState& e = context.state;
    std::ifstream form;
    const bool formNamed = !e.FormFileName.empty();
    if (formNamed) engine::OpenTextIfExists(form, e.FormFileName);
    if (e.DataFileName.empty()) {
      platform::ShowErrorBox(Sjis("印刷ファイルの指定がありません。"));
      return;
    }
    if (!platform::FileExists(e.DataFileName)) {
      platform::ShowErrorBox("\"" + e.DataFileName + "\"" + Sjis("が見つかりません。"));
      return;
    }
    // Fills the whole box, draws a dotted outline one pixel inside its edges, then sets a solid
    // pen for the page.
    canvas.SetBrush({0xFFFFFF, engine::BrushStyle::Solid});
    canvas.FillRect({0, 0, inputs.width, inputs.height});
    painted = true;
    canvas.SetPen({0, engine::PenStyle::Dot, 0xFF0000});
    canvas.SetBrush({0xFFFFFF, engine::BrushStyle::Clear});
    canvas.Rectangle({0, 0, inputs.width - 1, inputs.height - 1});
    canvas.SetPen({1, engine::PenStyle::Solid, 0});

    const int32_t page = e.PreviewPage;
    const engine::PagePlacement placement{.dpi = inputs.ppi,
                                          .scaleX = inputs.scaleX,
                                          .scaleY = inputs.scaleY,
                                          .zoom = inputs.zoom,
                                          .evenPage = page % 2 == 0};
    // The form page is drawn first so that the data page is drawn over it.
    if (formNamed && form.is_open() && engine::SkipToPage(form, page, true)) {
      engine::DrawPage(context, engine::PageKind::FOM, form, canvas, placement);
    }
    std::ifstream document(platform::OsPath(e.DataFileName), std::ios::binary);
    if (SkipToDocumentPage(document, inputs, page)) {
      // Form page index: with FormPageCount 1, pages 1, 2 and 3 use 0, 1 and 0; with FormPageCount
      // 0, every page uses 0.
      engine::DrawPage(context, engine::PageKind::DAT, document, canvas, placement,
                       (page - 1) % (e.FormPageCount + 1));
    }
  });
  return painted;
}

// What turning to a page changes in the engine's state.
void TurnTo(engine::EngineState& e, int32_t page) {
  e.PreviewPage = page;
  e.CurrentPageNo = page;
}

}  // namespace

void PaintAhead(PageAhead& ahead, engine::Canvas& canvas) {
  // Effects raised while painting, such as error boxes, are collected into ahead.effects, and
  // UseAhead replays them only when the page is adopted.
  platform::DeferralScope scope(ahead.effects);
  ahead.painted = PaintPage(*ahead.context, ahead.inputs, canvas);
}

PaintInputs TImageDispForm::Inputs() const {
  PaintInputs inputs;
  const ViewSize size = view_.PaintBoxSize();
  inputs.width = size.width;
  inputs.height = size.height;
  inputs.ppi = view_.PixelsPerInch();
  inputs.zoom = zoomStep_;
  inputs.scaleX = ScaleX;
  inputs.scaleY = ScaleY;
  const std::string& file = context_.state.DataFileName;
  // Page starts are passed on only when the map was read for this file and PageMapCurrent accepts
  // it; otherwise they are left empty and the document is read from its top. AheadFits compares
  // these inputs too.
  if (pageMapFile_ == file && engine::PageMapCurrent(pageMap_, platform::OsPath(file))) {
    inputs.pageStarts = pageMap_.starts;
  }
  return inputs;
}

bool TImageDispForm::ImagePaintBoxPaint(engine::Canvas& canvas) {
  // Before set-up, or during another paint, save or load, nothing is painted and false is
  // returned.
  if (busy_ || !setUpDone_) return false;
  BusyScope busy(busy_);
  return PaintPage(context_, Inputs(), canvas);
}

std::unique_ptr<PageAhead> TImageDispForm::NextPageAhead() const {
  const engine::EngineState& e = context_.state;
  // There is nothing to paint ahead on the last page.
  if (busy_ || !setUpDone_ || e.PreviewPage >= e.PreviewPageCount) return nullptr;
  auto ahead = std::make_unique<PageAhead>();
  ahead->context = engine::CopyForDrawing(context_);
  TurnTo(ahead->context->state, e.PreviewPage + 1);
  // The drawing state is recorded before painting so that AheadFits can tell whether the live
  // context has changed since.
  ahead->before = engine::DrawingState::Of(*ahead->context);
  ahead->inputs = Inputs();
  return ahead;
}

bool TImageDispForm::AheadFits(const PageAhead& ahead) const {
  if (busy_ || !setUpDone_) return false;
  // The ahead page is used only if the live context still matches the recorded state and the box
  // size, zoom, scales and page map are unchanged.
  return ahead.before.Holds(context_) && ahead.inputs == Inputs();
}

bool TImageDispForm::UseAhead(PageAhead& ahead) {
  if (!AheadFits(ahead)) return false;
  BusyScope busy(busy_);
  // The live context takes on the drawing state the ahead paint left in its copy, as if it had
  // painted the page itself.
  engine::DrawingState::Of(*ahead.context).ApplyTo(context_);
  ahead.effects.Replay();
  return true;
}

void TImageDispForm::ZoomJustButtonClick() {
  // The whole page, now and when the window's size changes, until the user zooms.
  zoomFollowsWindow_ = setUpDone_;
  Logged(context_, "PREVIEW.FormResize", [&] {
    const Fit fit = FitZoom();
    if (!fit.found) return;
    zoomStep_ = fit.step;
    ZoomDisp();
  });
}

void TImageDispForm::SpeedButton3Click() {
  zoomFollowsWindow_ = false;
  // Step 10 is 100%; clicking while already there only stops the zoom from following the window.
  if (zoomStep_ == 10) return;
  zoomStep_ = 10;
  ZoomDisp();
}

void TImageDispForm::ZoomInButtonClick() {
  zoomFollowsWindow_ = false;
  // Steps stay between 5 and 20 (50% to 200%), the same range FitZoom searches.
  if (zoomStep_ >= 20) return;
  ++zoomStep_;
  ZoomDisp();
}

void TImageDispForm::ZoomOutButtonClick() {
  zoomFollowsWindow_ = false;
  if (zoomStep_ <= 5) return;
  --zoomStep_;
  ZoomDisp();
}

void TImageDispForm::ZoomDisp() {
  view_.ClearPaintBox();
  view_.ShowZoomText(ZoomText(zoomStep_));
  FormResize();
  view_.RepaintPaintBox();
}

void TImageDispForm::ShowWherePage() {
  view_.ShowPageText(std::to_string(context_.state.PreviewPage) + "/" +
                     std::to_string(context_.state.PreviewPageCount));
}

// No range check is made here: callers bound the page, and ApplyPageOrientation ignores numbers
// that have no entry.
void TImageDispForm::GoToPage(int32_t page) {
  TurnTo(context_.state, page);
  ApplyPageOrientation();
  view_.RepaintPaintBox();
}

void TImageDispForm::ApplyPageOrientation() {
  const int32_t page = context_.state.PreviewPage;
  if (page < 1 || page > static_cast<int32_t>(PageOrientationList.size())) return;
  // An entry that does not parse falls back to the block's orientation, and the layout is redone
  // only when the printer's orientation actually changes.
  const int32_t o = engine::ParseIntField(PageOrientationList[page - 1], block_.Orientation);
  engine::TVDBPrint& printer = engine::PrinterOf(context_.state);
  if (printer.Orientation() == o) return;
  printer.SetOrientation(o);
  FormResize();
}

void TImageDispForm::DispPrev() {
  const engine::EngineState& e = context_.state;
  if (e.PreviewPageCount > 1 && e.PreviewPage > 1) {
    // After stepping back there is a page after this one, so Next is enabled; the page text is
    // refreshed even when nothing moved.
    view_.SetControlEnabled(Control::NextPage, true);
    GoToPage(e.PreviewPage - 1);
  }
  ShowWherePage();
}

void TImageDispForm::DispNext() {
  const engine::EngineState& e = context_.state;
  if (e.PreviewPageCount > 1 && e.PreviewPage < e.PreviewPageCount) {
    view_.SetControlEnabled(Control::PrevPage, true);
    GoToPage(e.PreviewPage + 1);
  }
  ShowWherePage();
}

void TImageDispForm::Top_PageClick() {
  GoToPage(1);
  ShowWherePage();
}

void TImageDispForm::Bottom_PageClick() {
  GoToPage(context_.state.PreviewPageCount);
  ShowWherePage();
}

void TImageDispForm::PgJumpClick() {
  JumpAsking("1");
}

void TImageDispForm::PgJumpFromShown() {
  JumpAsking(std::to_string(context_.state.PreviewPage));
}

void TImageDispForm::JumpAsking(const std::string& offered) {
  Logged(context_, "ImageDispForm.PgJumpClick", [&] {
    const std::optional<std::string> answer = platform::CurrentDialogs().InputBox(
        Sjis("ページ指定"), Sjis("表示したいページ番号を入力してください"), offered);
    // A cancelled box counts as "1", and text that does not parse falls back to 1; a number
    // outside 1 to the page count leaves the page as it was, though the view is still refreshed.
    const int32_t page = engine::ParseIntField(answer ? *answer : "1", 1);
    if (page >= 1 && page <= context_.state.PreviewPageCount) {
      context_.state.PreviewPage = page;
      context_.state.CurrentPageNo = page;
    }
    ShowWherePage();
    ApplyPageOrientation();
    view_.RepaintPaintBox();
  });
  // Outside Logged, so the window comes forward even when the jump failed.
  view_.BringToFront();
}

void TImageDispForm::PrintWith(bool currentPageOnly) {
  if (!block_.Permit) return;
  const int32_t page = context_.state.PreviewPage;
  // The block's orientation stays in use if the printer could not be read before a failure.
  int32_t orientation = block_.Orientation;
  Logged(context_, currentPageOnly ? "PRINT.現在のページ" : "PRINT.開始", [&] {
    orientation = engine::PrinterOf(context_.state).Orientation();
    // The file shown, which may be one loaded in place of the block's.
    const engine::PrintFiles shown{context_.state.FormFileName, context_.state.DataFileName};
    block_.Zoom = 10;
    block_.PrinterNum = engine::PrinterOf(context_.state).PrinterIndex();
    engine::ComputeSizeFactors(context_);
    if (currentPageOnly) {
      engine::PrintCurrentPage(context_, block_, shown, page, orientation);
    } else {
      engine::StartPrint(context_, block_, shown);
    }
  });
  // A full print can move the page, so the page shown before is put back; printing one page leaves
  // it as it is.
  if (!currentPageOnly) context_.state.PreviewPage = page;
  context_.state.CurrentPageNo = context_.state.PreviewPage;
  ShowWherePage();
  // In its own Logged so that the orientation is restored even after a failed print.
  Logged(context_, "PREVIEW.FormResize",
         [&] { engine::PrinterOf(context_.state).SetOrientation(orientation); });
  FormResize();
}

void TImageDispForm::PrintButtonClick() {
  PrintWith(false);
}

void TImageDispForm::CurrentPageClick() {
  PrintWith(true);
}

void TImageDispForm::PrintSetupButtonClick() {
  view_.ShowPrinterSetup();
  engine::ComputeSizeFactors(context_);
  FormResize();
  view_.RepaintPaintBox();
}

void TImageDispForm::SB_MARGINClick() {
  Logged(context_, "PREVIEW.余白設定", [&] {
    // Made here if set-up failed before it could make it.
    if (!MarginDialog) MarginDialog = &view_.CreateMarginDialog();
    Tfmyohaku& dialog = *MarginDialog;
    dialog.SetTop(block_.TopMargin);
    dialog.SetLeft(block_.LeftMargin);
    // Ratios are offered only while the printer's paper is the block's paper, and that check is
    // repeated after the dialog.
    const bool samePaper = engine::PrinterOf(context_.state).GetPaper() == block_.PaperSize;
    dialog.ShowRatioGroup(samePaper);
    if (samePaper) {
      dialog.SetVertical(block_.VRATIO);
      dialog.SetHorizontal(block_.HRATIO);
    }
    if (dialog.ShowModal()) {
      block_.TopMargin = dialog.TopValue;
      block_.LeftMargin = dialog.LeftValue;
      if (engine::PrinterOf(context_.state).GetPaper() == block_.PaperSize) {
        // Stored as 1000 plus the entered value: an entry of 5 is saved as 1005.
        block_.VRATIO = 1000 + dialog.VerticalValue;
        block_.HRATIO = 1000 + dialog.HorizontalValue;
      }
    }
  });
  Logged(context_, "PREVIEW.余白設定", [&] {
    view_.BringToFront();
    // Size factors are recomputed whether or not the dialog was confirmed.
    engine::ComputeSizeFactors(context_);
  });
  FormResize();
  view_.RepaintPaintBox();
}

void TImageDispForm::ImageSave_Click() {
  if (busy_) return;
  BusyScope busy(busy_);
  // The paint handler is detached while the dialog is up and attached again after the layout is
  // redone.
  view_.SetPaintHandlerAttached(false);
  Logged(context_, "PREVIEW.Text作成", [&] {
    // The dialog opens in the documents folder on the document's title.
    const std::string folder = engine::SpecialFolderPath(5);
    const std::string name =
        platform::StripExtension(platform::ExtractFileName(block_.Title.str())) + ".vlm";
    std::optional<std::string> chosen = platform::CurrentDialogs().SaveFileName(
        Sjis("名前を付けて保存"), folder, name, Sjis("印刷（プレビュー）ファイルの保存 |*.vlm;"));
    if (chosen) {
      SavePrintFile(context_, context_.state.DataFileName, context_.state.FormFileName,
                    WithDefaultExtension(*chosen));
    }
  });
  FormResize();
  view_.SetPaintHandlerAttached(true);
}

void TImageDispForm::ImageOpen_Click() {
  if (busy_) return;
  BusyScope busy(busy_);
  view_.SetPaintHandlerAttached(false);
  Logged(context_, "PREVIEW.Text読込", [&] {
    const std::optional<std::string> chosen =
        platform::CurrentDialogs().OpenFileName(Sjis("開く"), engine::SpecialFolderPath(5),
                                                Sjis("印刷（プレビュー）ファイルの読込 |*.vlm;"));
    if (chosen) LoadFile(WithDefaultExtension(*chosen));
  });
  FormResize();
  view_.RepaintPaintBox();
  view_.SetPaintHandlerAttached(true);
}

void TImageDispForm::LoadFile(const std::string& chosen) {
  engine::EngineState& e = context_.state;
  // Settings of the run's own file; a second load keeps them, so a cancel returns there.
  if (e.DataFileName == block_.DataFile.str()) {
    engine::CopyHeaderSettings(block_, SavedSettings);
  }
  // A missing file, or a form file that the header names but that does not exist, ends the load
  // silently with the shown file unchanged.
  if (!platform::FileExists(chosen)) return;
  const std::vector<std::string> lines = engine::ReadAllLines(chosen);
  // A file is accepted only when its first line carries the print-file marker.
  if (lines.empty() || !engine::IsPrintFileMagic(lines.front())) {
    platform::ShowErrorBox(Sjis("[VELLOMAR]印刷ファイルではありません。"));
    return;
  }
  const std::string formFile = engine::HeaderValue(lines, engine::header::kFormFile);
  if (!formFile.empty() && !platform::FileExists(formFile)) return;
  e.DataFileName = chosen;
  e.FormFileName = formFile;
  // The header's settings overwrite the block, which is why they were saved above.
  engine::ReadHeaderSettings([&](std::string_view key) { return engine::HeaderValue(lines, key); },
                             block_);
  RebuildForFile();
  view_.SetControlEnabled(Control::ImageOpenCancel, true);
}

void TImageDispForm::ReadPageMap() {
  // Cleared first so that a failed scan leaves no earlier map in use; the file's name is recorded
  // only when the scan succeeds.
  pageMapFile_.clear();
  const std::string& file = context_.state.DataFileName;
  if (engine::ScanPageMap(platform::OsPath(file), block_.Orientation, pageMap_)) {
    pageMapFile_ = file;
  }
}

void TImageDispForm::SetPageNumberTotals() {
  const engine::EngineState& e = context_.state;
  if (pageMapFile_ != e.DataFileName || e.DataFileName.empty()) {
    engine::SetPageNumberTotals(context_, e.FormFileName, e.DataFileName);
    return;
  }
  // The page map has just counted the print file's pages.
  engine::SetPageNumberTotals(context_, e.FormFileName, e.DataFileName,
                              static_cast<int32_t>(pageMap_.starts.size()) - 1);
}

void TImageDispForm::FillOrientationList() {
  const std::string& file = context_.state.DataFileName;
  // The map's orientations are used when it belongs to this file; otherwise the file is read again
  // for them.
  const std::vector<int32_t> orientations =
      pageMapFile_ == file && !file.empty() ? pageMap_.orientations
                                            : engine::PageOrientations(file, block_.Orientation);
  PageOrientationList.clear();
  PageOrientationList.reserve(orientations.size());
  for (int32_t o : orientations) PageOrientationList.push_back(std::to_string(o));
}

void TImageDispForm::RebuildForFile() {
  engine::EngineState& e = context_.state;
  ReadPageMap();
  SetPageNumberTotals();
  // The shown page number is kept, and the engine's current page is synced to it.
  e.CurrentPageNo = e.PreviewPage;
  ShowWherePage();
  engine::HensuuYomikomi(context_, e.FormFileName, 0, 0, ScaleY, ScaleX);
  FillOrientationList();
  ApplyPageOrientation();
}

void TImageDispForm::ImageOpenCancel_Click() {
  if (busy_) return;
  Logged(context_, "PREVIEW.読込取消", [&] {
    view_.SetControlEnabled(Control::ImageOpenCancel, false);
    engine::EngineState& e = context_.state;
    // The block's own files and saved header settings come back only when another file is shown;
    // the view is rebuilt either way.
    if (e.DataFileName != block_.DataFile.str()) {
      e.FormFileName = block_.FormFile.str();
      e.DataFileName = block_.DataFile.str();
      engine::CopyHeaderSettings(SavedSettings, block_);
    }
    RebuildForFile();
  });
  FormResize();
  view_.RepaintPaintBox();
}

void TImageDispForm::CloseButtonClick() {
  // Set to true in FormCreate; only the close button clears it.
  PreviewResult = false;
  view_.CloseWindow();
}

void TImageDispForm::ImagePaintBoxMouseDown(int32_t x, int32_t y, bool leftOnly) {
  DragX = x;
  DragY = y;
  if (leftOnly) view_.SetMoveCursor(true);
}

void TImageDispForm::ImagePaintBoxMouseMove(int32_t x, int32_t y, bool leftOnly) {
  if (!leftOnly) return;
  // The view scrolls by how far the mouse moved since the press, never below 0: a scroll of 100
  // with a press at x = 50 and the mouse now at x = 80 gives 70.
  view_.ScrollTo(std::max(0, view_.HorizontalScroll() + DragX - x),
                 std::max(0, view_.VerticalScroll() + DragY - y));
}

void TImageDispForm::ImagePaintBoxMouseUp() {
  DragX = 0;
  DragY = 0;
  view_.SetMoveCursor(false);
}

}  // namespace preview
