// The preview window: the speed bar, the scroll box with the sheet of paper and the
// paint box on which DrawPage draws the page. The logic is TImageDispForm; this class
// only shows it.
#pragma once

#include <QDialog>
#include <QImage>
#include <map>
#include <memory>

#include "preview/ImageDispForm.h"
#include "preview/PreviewView.h"
#include "preview/ShowPreview.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QFrame;

namespace ui {

class MarginWindow;
class PaintBox;

class PreviewWindow : public QDialog, public preview::PreviewView, public preview::ModalPreview {
  Q_OBJECT
 public:
  // Over a block, drawing and printing in a context.
  PreviewWindow(engine::EngineContext& context, engine::TPVLMDEF& block, QWidget* parent = nullptr);
  ~PreviewWindow() override;

  // preview::ModalPreview
  preview::TImageDispForm& Form() override { return form_; }
  void ShowModal() override;

  // preview::PreviewView
  int32_t PixelsPerInch() const override;
  void SetCaption(const std::string& cp932) override;
  void SetControlEnabled(preview::Control control, bool enabled) override;
  void SetControlVisible(preview::Control control, bool visible) override;
  int32_t ControlRight(preview::Control control) const override;
  void MoveWherePage(int32_t left) override;
  void ShowZoomText(const std::string& text) override;
  void ShowPageText(const std::string& text) override;
  int32_t WindowWidth() const override { return width(); }
  preview::ViewSize ScrollBoxSize() const override;
  int32_t PaperPanelTop() const override { return kPaperPanelTop; }
  void PlacePaperPanel(int32_t left, int32_t width, int32_t height) override;
  void PlacePaintBox(int32_t left, int32_t top, int32_t width, int32_t height) override;
  preview::ViewSize PaintBoxSize() const override;
  void ScrollTo(int32_t horizontal, int32_t vertical) override;
  int32_t HorizontalScroll() const override;
  int32_t VerticalScroll() const override;
  void RepaintPaintBox() override;
  void ClearPaintBox() override;
  void SetPaintHandlerAttached(bool attached) override;
  void WrapPaperPanelScrolling() override;
  void SetMoveCursor(bool move) override;
  void BringToFront() override;
  void CloseWindow() override;
  void ShowPrinterSetup() override;
  preview::Tfmyohaku& CreateMarginDialog() override;

  // For tests and the benchmark.
  QToolButton* Button(preview::Control control) const;
  QLabel* DispZoom() const { return dispZoom_; }
  QLabel* WherePage() const { return wherePage_; }
  QScrollArea* ScrollBox() const { return scrollBox_; }
  QWidget* ImagePaintBox() const;
  MarginWindow* Margins() const { return marginWindow_; }
  // Draws a pending page now (normally done from the event loop).
  void RenderNow();
  int RenderCount() const;
  // How many page turns showed a page drawn ahead.
  int PagesShownFromAhead() const;
  const QImage& PageImage() const;

  static constexpr int kPaperPanelTop = 10;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildSpeedBar();
  void BuildShortcuts();
  void FitContent();
  // The next (or previous) page, met at the edge where the user scrolled past the page shown:
  // its top going forward, its end going back down; false when there is none.
  bool GoOnPastTheEdge(bool forward, bool vertical);

  engine::EngineContext& context_;
  engine::TPVLMDEF& block_;
  preview::TImageDispForm form_;
  std::map<preview::Control, QToolButton*> buttons_;
  QLabel* dispZoom_ = nullptr;
  QLabel* wherePage_ = nullptr;
  QWidget* speedBar_ = nullptr;
  QScrollArea* scrollBox_ = nullptr;
  QWidget* pageFocus_ = nullptr;  // the page area's focus frame
  QWidget* content_ = nullptr;
  QFrame* paperPanel_ = nullptr;
  PaintBox* paintBox_ = nullptr;
  MarginWindow* marginWindow_ = nullptr;
  bool scrollWrapped_ = false;
  bool closing_ = false;
};

// The window as ShowPreview makes it, parented to the active window.
std::unique_ptr<preview::ModalPreview> MakePreviewWindow(engine::EngineContext& context,
                                                         engine::TPVLMDEF& block);

// The context's preview: ShowPreview over this window.
void InstallPreview(engine::EngineContext& context);

}  // namespace ui
