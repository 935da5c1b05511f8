// The preview's logic driven through a recording view, without widgets: the zoom steps, page
// texts, paper sizes, scroll positions and paint requests a window of a given size gets.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineState.h"
#include "engine/RecordingCanvas.h"
#include "engine/RunBlock.h"
#include "engine/VdbPrint.h"
#include "preview/ImageDispForm.h"
#include "preview/MarginDialog.h"
#include "support/EngineFixture.h"
#include "support/EngineLog.h"
#include "support/ProcessEngine.h"
#include "support/RecordingPrinter.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"

using preview::Control;
using preview::TImageDispForm;
using preview::ViewSize;

namespace {

class QuietMarginView : public preview::MarginView {
 public:
  std::string EntryText(preview::MarginEntry) const override { return "0"; }
  void SetEntryText(preview::MarginEntry, const std::string&) override {}
  void SetUpDownPosition(preview::MarginEntry, int32_t) override {}
  void SetRatioGroupVisible(bool) override {}
  void SetDialogHeight(int32_t) override {}
  bool ShowModal() override { return false; }
  void CloseWithOk() override {}
};

// A window of 96 pixels per inch whose speed bar is 30 high, as the real one.
class RecordingView : public preview::PreviewView {
 public:
  int32_t width = 693, height = 400;
  std::vector<std::string> zoomTexts, pageTexts;
  ViewSize paper, box;
  int32_t scrollH = 0, scrollV = 0;
  int paintRequests = 0;
  std::map<Control, bool> enabled;

  int32_t PixelsPerInch() const override { return 96; }
  void SetCaption(const std::string&) override {}
  void SetControlEnabled(Control c, bool e) override { enabled[c] = e; }
  void SetControlVisible(Control, bool) override {}
  int32_t ControlRight(Control) const override { return 543; }
  void MoveWherePage(int32_t) override {}
  void ShowZoomText(const std::string& t) override { zoomTexts.push_back(t); }
  void ShowPageText(const std::string& t) override { pageTexts.push_back(t); }
  int32_t WindowWidth() const override { return width; }
  ViewSize ScrollBoxSize() const override { return {width, height - 30}; }
  int32_t PaperPanelTop() const override { return 10; }
  void PlacePaperPanel(int32_t, int32_t w, int32_t h) override { paper = {w, h}; }
  void PlacePaintBox(int32_t, int32_t, int32_t w, int32_t h) override { box = {w, h}; }
  ViewSize PaintBoxSize() const override { return box; }
  void ScrollTo(int32_t h, int32_t v) override { scrollH = h, scrollV = v; }
  int32_t HorizontalScroll() const override { return scrollH; }
  int32_t VerticalScroll() const override { return scrollV; }
  void RepaintPaintBox() override { ++paintRequests; }
  void ClearPaintBox() override {}
  void SetPaintHandlerAttached(bool) override {}
  void WrapPaperPanelScrolling() override {}
  void SetMoveCursor(bool) override {}
  void BringToFront() override {}
  void CloseWindow() override {}
  void ShowPrinterSetup() override {}
  preview::Tfmyohaku& CreateMarginDialog() override { return margins; }

  std::string Zoom() const { return zoomTexts.empty() ? "" : zoomTexts.back(); }
  std::string Page() const { return pageTexts.empty() ? "" : pageTexts.back(); }

 private:
  QuietMarginView marginView;
  preview::Tfmyohaku margins{marginView};
};

class ImageDispFormTest : public testsupport::EngineFixture {
 protected:
  testsupport::TempDir dir;
  testsupport::EngineLogCapture log;
  testsupport::ScopedScriptedDialogs dialogs;
  testsupport::RecordingPrinter printer;
  RecordingView view;

  void SetUp() override {
    EngineFixture::SetUp();
    printer.settings.dmPaperSize = 9;
    printer.printable = {200, 287};
    engine::Engine().PrinterSettings =
        std::make_unique<engine::TVDBPrint>(printer, engine::ProcessContext());
    engine::Engine().EngineReady = true;
  }

  // A document of pages whose text names the page, numbered "(p/n)" in the corner.
  void Open(int pages) {
    std::string text = "*VELLOMAR*" + std::string(60, '*') + "\r\n*FORMFILE=\r\n" +
                       std::string(61, '*') + "VELLOMAR*\r\n";
    for (int p = 1; p <= pages; ++p) {
      text += "TEXT;100;100;page " + std::to_string(p) + ";\r\n";
      if (p < pages) text += "E;\r\n";
    }
    testsupport::WriteFile(dir / "doc.vlm", text);
    engine::TPVLMDEF& b = engine::VlmDef();
    b.DataFile.Assign(dir / "doc.vlm");
    b.PageBango.PageBango = true;
    b.PageBango.PageBangoMode = 2;
    b.PageBango.PageBangoLeft = 1800;
    b.PageBango.PageBangoTop = 100;
    engine::Engine().DataFileName = dir / "doc.vlm";
    engine::Engine().FormFileName.clear();
    engine::Engine().CurrentPageNo = 1;
  }

  // The texts a paint draws; empty when it drew nothing.
  static std::vector<std::string> Painted(TImageDispForm& form) {
    engine::RecordingCanvas canvas;
    std::vector<std::string> texts;
    if (!form.ImagePaintBoxPaint(canvas)) return texts;
    for (const engine::CanvasCall& c : canvas.Calls("TextOut")) texts.push_back(c.text);
    return texts;
  }
};

}  // namespace

// A second preview after a first one was left on its last page: nothing is painted before
// set-up, and set-up asks for page 1, which is drawn with its own number.
TEST_F(ImageDispFormTest, TheFirstPaintShowsPageOneWithItsNumber) {
  Open(3);
  engine::Engine().PreviewPage = 3;  // where the first preview was left
  TImageDispForm form(engine::ProcessContext(), engine::VlmDef(), view);
  form.FormShow();
  EXPECT_TRUE(Painted(form).empty()) << "a paint before set-up draws no page";
  const int before = view.paintRequests;
  form.FormCreate();
  EXPECT_GT(view.paintRequests, before) << "set-up asks for the first page";
  EXPECT_EQ(view.Page(), "1/3");
  const std::vector<std::string> texts = Painted(form);
  EXPECT_EQ(texts, (std::vector<std::string>{"(1/3)", "page 1"}));
}

// Until the user zooms, the zoom follows the window: the set-up at the window's first size,
// then the largest step that fits the maximised window, at two screen sizes.
TEST_F(ImageDispFormTest, TheZoomFitsTheWindowOnceItIsMaximised) {
  struct Case {
    int32_t width, height;
    const char* zoom;
    int32_t paperWidth, paperHeight;
  };
  // A4 is 793.7 x 1122.5 pixels at 100 %; the paper panel stands 10 below the bar.
  for (const Case& c : {Case{1920, 1050, "90%", 714, 1010}, Case{1280, 994, "80%", 635, 898}}) {
    RecordingView v;
    Open(2);
    TImageDispForm form(engine::ProcessContext(), engine::VlmDef(), v);
    form.FormShow();
    form.FormCreate();
    EXPECT_EQ(v.Zoom(), "100%") << "693 x 400: not even 50 % fits";
    v.width = c.width, v.height = c.height;
    form.WindowResized();
    EXPECT_EQ(v.Zoom(), c.zoom) << c.width << " x " << c.height;
    EXPECT_EQ(v.paper.width, c.paperWidth);
    EXPECT_EQ(v.paper.height, c.paperHeight);
    EXPECT_EQ(v.scrollH, 0);
    EXPECT_EQ(v.scrollV, 0);

    // The user's zoom stays when the window changes again.
    form.ZoomInButtonClick();
    const std::string chosen = v.Zoom();
    v.width = 1000, v.height = 700;
    form.WindowResized();
    EXPECT_EQ(v.Zoom(), chosen);
    // Until the whole page is asked for again.
    form.ZoomJustButtonClick();
    v.width = c.width, v.height = c.height;
    form.WindowResized();
    EXPECT_EQ(v.Zoom(), c.zoom);
  }
}

// Before set-up a resize only lays out: the zoom is the block's until set-up fits it.
TEST_F(ImageDispFormTest, AResizeBeforeSetUpKeepsTheBlocksZoom) {
  Open(1);
  engine::VlmDef().Zoom = 12;
  TImageDispForm form(engine::ProcessContext(), engine::VlmDef(), view);
  form.FormShow();
  view.width = 1920, view.height = 1050;
  form.WindowResized();
  EXPECT_TRUE(view.zoomTexts.empty());
  form.FormCreate();
  EXPECT_EQ(view.zoomTexts.front(), "120%") << "the block's zoom first";
  EXPECT_EQ(view.Zoom(), "90%") << "then the fit";
}

// Paging: the page text, the page drawn and the paint requests follow each step.
TEST_F(ImageDispFormTest, PagingDrawsThePageTheLabelNames) {
  Open(3);
  TImageDispForm form(engine::ProcessContext(), engine::VlmDef(), view);
  form.FormShow();
  form.FormCreate();
  const struct {
    void (TImageDispForm::*step)();
    const char* label;
    const char* text;
  } steps[] = {
      {&TImageDispForm::DispNext, "2/3", "page 2"},
      {&TImageDispForm::Bottom_PageClick, "3/3", "page 3"},
      {&TImageDispForm::DispNext, "3/3", "page 3"},
      {&TImageDispForm::Top_PageClick, "1/3", "page 1"},
      {&TImageDispForm::DispPrev, "1/3", "page 1"},
  };
  for (const auto& s : steps) {
    (form.*s.step)();
    EXPECT_EQ(view.Page(), s.label);
    const std::vector<std::string> texts = Painted(form);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], s.text) << s.label;
    EXPECT_EQ(texts[0], "(" + std::string(s.label) + ")");
  }
}
