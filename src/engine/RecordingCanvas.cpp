/*
 * Records each drawing call as a CanvasCall, stamping it through Make with a snapshot of the pen,
 * brush, font, background and copy mode set beforehand. Text is measured from a fixed width per
 * byte and the font height, so tests can predict layout exactly. Calls filters the recorded list
 * by operation name and keeps recording order.
 */
#include "engine/RecordingCanvas.h"

#include <cstdlib>

namespace engine {

// The snapshot is taken when the call is recorded, so later SetPen or SetFont calls leave calls
// already kept unchanged.
CanvasCall RecordingCanvas::Make(const std::string& op, std::vector<int32_t> args) const {
  CanvasCall c;
  c.op = op;
  c.args = std::move(args);
  c.pen = pen_;
  c.brush = brush_;
  c.font = font_;
  c.opaque = opaque_;
  c.background = background_;
  c.mode = mode_;
  return c;
}

void RecordingCanvas::Record(const std::string& op, const Rect& r) {
  calls.push_back(Make(op, {r.left, r.top, r.right, r.bottom}));
}

// Points are flattened as x0, y0, x1, y1 and so on; an empty list records a call with no
// arguments.
void RecordingCanvas::RecordPoints(const std::string& op, const std::vector<Point>& points) {
  std::vector<int32_t> args;
  for (const Point& p : points) {
    args.push_back(p.x);
    args.push_back(p.y);
  }
  calls.push_back(Make(op, args));
}

void RecordingCanvas::LineTo(Point p) {
  // Records the segment from the current pen position and then moves the position to its end.
  // MoveTo moves it the same way but records nothing.
  calls.push_back(Make("LineTo", {position_.x, position_.y, p.x, p.y}));
  position_ = p;
}

void RecordingCanvas::RoundRect(const Rect& r, int32_t w, int32_t h) {
  calls.push_back(Make("RoundRect", {r.left, r.top, r.right, r.bottom, w, h}));
}

void RecordingCanvas::TextOut(Point p, const std::string& text) {
  CanvasCall c = Make("TextOut", {p.x, p.y});
  c.text = text;
  calls.push_back(c);
}

int32_t RecordingCanvas::TextWidth(const std::string& text) {
  // With the default charWidth of 10, a 3-byte text measures 30; a double-byte character counts as
  // two bytes.
  return static_cast<int32_t>(text.size()) * charWidth_;
}

int32_t RecordingCanvas::TextHeight(const std::string&) {
  // The absolute value makes the negative heights from TextFontHeight measure as positive line
  // heights.
  return std::abs(font_.height);
}

void RecordingCanvas::StretchBitmap(const Rect& target, const Bitmap& bitmap, CopyMode mode) {
  CanvasCall c = Make("StretchBitmap", {target.left, target.top, target.right, target.bottom,
                                        bitmap.width, bitmap.height});
  // The mode argument replaces the canvas copy mode in this record only; mode_ is left as it was.
  c.mode = mode;
  calls.push_back(c);
}

// Returns copies in recording order; an op that was never recorded gives an empty list.
std::vector<CanvasCall> RecordingCanvas::Calls(const std::string& op) const {
  std::vector<CanvasCall> out;
  for (const CanvasCall& c : calls) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

}  // namespace engine
