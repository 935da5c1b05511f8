// What the preview's logic needs of its window: the controls of the speed bar, the
// scroll box with the paper panel and the paint box, and the window's own dialogs.
#pragma once

#include <cstdint>
#include <string>

namespace preview {

class Tfmyohaku;

enum class Control {
  CloseButton,
  PrintButton,
  PrintSetupButton,
  SB_MARGIN,
  ImageOut,
  ImageOpen,
  ImageOpenCancel,
  ZoomJustButton,
  SpeedButton3,
  ZoomInButton,
  ZoomOutButton,
  PgJump,
  TopPage,
  PrevPage,
  NextPage,
  LastPage,
  CurrentPage,
};

struct ViewSize {
  int32_t width = 0, height = 0;
};

class PreviewView {
 public:
  virtual ~PreviewView() = default;

  virtual int32_t PixelsPerInch() const = 0;
  virtual void SetCaption(const std::string& cp932) = 0;

  virtual void SetControlEnabled(Control control, bool enabled) = 0;
  virtual void SetControlVisible(Control control, bool visible) = 0;
  virtual int32_t ControlRight(Control control) const = 0;  // left + width
  virtual void MoveWherePage(int32_t left) = 0;
  virtual void ShowZoomText(const std::string& text) = 0;  // DispZoom
  virtual void ShowPageText(const std::string& text) = 0;  // WherePage

  virtual int32_t WindowWidth() const = 0;
  virtual ViewSize ScrollBoxSize() const = 0;
  virtual int32_t PaperPanelTop() const = 0;
  virtual void PlacePaperPanel(int32_t left, int32_t width, int32_t height) = 0;
  virtual void PlacePaintBox(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  virtual ViewSize PaintBoxSize() const = 0;
  virtual void ScrollTo(int32_t horizontal, int32_t vertical) = 0;
  virtual int32_t HorizontalScroll() const = 0;
  virtual int32_t VerticalScroll() const = 0;

  // Asks for a paint of the paint box; the window later calls ImagePaintBoxPaint.
  virtual void RepaintPaintBox() = 0;
  // Fills the paint box with its own colour at once.
  virtual void ClearPaintBox() = 0;
  // While detached, paint requests are not handed to the logic.
  virtual void SetPaintHandlerAttached(bool attached) = 0;
  // The paper panel repaints itself when a scroll ends; installed once.
  virtual void WrapPaperPanelScrolling() = 0;
  virtual void SetMoveCursor(bool move) = 0;

  // Shows the window again (after its dialogs, or when another window of the program
  // took the activation).
  virtual void BringToFront() = 0;
  virtual void CloseWindow() = 0;
  virtual void ShowPrinterSetup() = 0;
  // The margin dialog, created by the window and owned by it.
  virtual Tfmyohaku& CreateMarginDialog() = 0;
};

}  // namespace preview
