// A canvas that keeps every call with its device coordinates, for tests.
#pragma once

#include <string>
#include <vector>

#include "engine/Canvas.h"

namespace engine {

// One recorded drawing call, with the drawing state in force when it was made.
struct CanvasCall {
  std::string op;  // "LineTo", "Rectangle", "TextOut", ...
  // Integer operands in the order each method records them: four rectangle edges, rectangle edges
  // plus corner sizes, or flattened point pairs.
  std::vector<int32_t> args;
  // Only TextOut fills this; every other call leaves it empty.
  std::string text;
  Pen pen;
  Brush brush;
  Font font;
  bool opaque = false;
  int32_t background = 0;
  // The canvas copy mode at recording time, except for StretchBitmap, which stores its own mode
  // argument.
  CopyMode mode = CopyMode::Copy;
};

class RecordingCanvas : public Canvas {
 public:
  // printer selects the paper traits instead of the screen traits; charWidth is the width
  // TextWidth gives each byte.
  explicit RecordingCanvas(bool printer = false, int32_t charWidth = 10)
      : printer_(printer), charWidth_(charWidth) {}

  // Every recorded call, oldest first; tests read it directly and may also clear it.
  std::vector<CanvasCall> calls;
  // Only holds the last SetZoom value; recording does not use it.
  int32_t zoom = 10;

  const TargetTraits& Traits() const override { return printer_ ? kPaperTraits : kScreenTraits; }
  void SetZoom(int32_t z) override { zoom = z; }
  void SetPen(const Pen& p) override { pen_ = p; }
  void SetBrush(const Brush& b) override { brush_ = b; }
  void SetFont(const Font& f) override { font_ = f; }
  const Font& CurrentFont() const override { return font_; }
  void SetBackground(bool opaque, int32_t colour) override {
    opaque_ = opaque;
    background_ = colour;
  }
  void SetCopyMode(CopyMode m) override { mode_ = m; }
  // Not recorded; it only sets where the next LineTo starts.
  void MoveTo(Point p) override { position_ = p; }
  void LineTo(Point p) override;
  Point PenPosition() const override { return position_; }
  void Rectangle(const Rect& r) override { Record("Rectangle", r); }
  void Ellipse(const Rect& r) override { Record("Ellipse", r); }
  void RoundRect(const Rect& r, int32_t w, int32_t h) override;
  void FillRect(const Rect& r) override { Record("FillRect", r); }
  void Polyline(const std::vector<Point>& points) override { RecordPoints("Polyline", points); }
  void Polygon(const std::vector<Point>& points) override { RecordPoints("Polygon", points); }
  void TextOut(Point p, const std::string& text) override;
  // Every byte is charWidth units wide and a line is |font height| high.
  int32_t TextWidth(const std::string& text) override;
  // Ignores the text and returns the absolute font height.
  int32_t TextHeight(const std::string& text) override;
  void StretchBitmap(const Rect& target, const Bitmap& bitmap, CopyMode mode) override;

  // The calls of one kind.
  std::vector<CanvasCall> Calls(const std::string& op) const;

 private:
  // Builds a call stamped with the current pen, brush, font, background and copy mode.
  CanvasCall Make(const std::string& op, std::vector<int32_t> args) const;
  void Record(const std::string& op, const Rect& r);
  void RecordPoints(const std::string& op, const std::vector<Point>& points);

  bool printer_;
  int32_t charWidth_;
  Pen pen_;
  Brush brush_;
  Font font_;
  bool opaque_ = false;
  // The background starts white (0xFFFFFF) with opaque off.
  int32_t background_ = 0xFFFFFF;
  CopyMode mode_ = CopyMode::Copy;
  // A default-constructed Point until MoveTo or LineTo sets it.
  Point position_;
};

}  // namespace engine
