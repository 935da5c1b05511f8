// The surface the renderer draws on: a screen widget, an image, a PDF or a printer's
// page behind one interface, so the engine knows nothing of the graphics library.
// Coordinates are device units; the zoom mapping draws each unit zoom/10 pixels wide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};

enum class PenStyle { Solid = 0, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
enum class BrushStyle {
  Solid = 0,
  Clear,
  Horizontal,
  Vertical,
  FDiagonal,
  BDiagonal,
  Cross,
  DiagCross
};
enum class CopyMode { Copy, And };

struct Pen {
  int32_t width = 1;
  PenStyle style = PenStyle::Solid;
  int32_t colour = 0;  // R + 256 G + 65536 B
  bool operator==(const Pen&) const = default;
};

struct Brush {
  int32_t colour = 0xFFFFFF;
  BrushStyle style = BrushStyle::Solid;
  bool operator==(const Brush&) const = default;
};

struct Font {
  std::string face;      // CP932
  int32_t height = -13;  // negative: character height in device units
  bool bold = false, italic = false, underline = false, strikeOut = false;
  int32_t charset = 0;
  int32_t colour = 0;
  bool fixedPitch = false;
  bool operator==(const Font&) const = default;
};

// Pixels in rows, 0xAARRGGBB, top row first.
struct Bitmap {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// What a target does differently from the screen's preview, as the renderer asks it.
struct TargetTraits {
  bool printsFormsOnRequest = false;  // forms print only when the block asks (shown always)
  bool accurateJpeg = false;          // JPEG pictures decoded at full quality
  bool showsMessages = false;         // MESSAGE records are shown between print jobs
  bool appliesCorrections = false;    // the block's top and left corrections move the page
  bool printsBitmaps = false;         // pictures go out as the printer's bitmaps
  bool scalesPenWidths = false;       // framed text's pen widths follow the resolution
};
inline constexpr TargetTraits kScreenTraits{};
inline constexpr TargetTraits kPaperTraits{true, true, true, true, true, true};

class Canvas {
 public:
  virtual ~Canvas() = default;

  // The target's traits; a back end overrides this one question, the renderer asks the
  // named ones below.
  virtual const TargetTraits& Traits() const = 0;
  bool PrintsFormsOnRequest() const { return Traits().printsFormsOnRequest; }
  bool WantsAccurateJpeg() const { return Traits().accurateJpeg; }
  bool ShowsMessages() const { return Traits().showsMessages; }
  bool AppliesCorrections() const { return Traits().appliesCorrections; }
  bool PrintsBitmaps() const { return Traits().printsBitmaps; }
  bool ScalesPenWidths() const { return Traits().scalesPenWidths; }
  // Every device unit is drawn zoom/10 pixels wide.
  virtual void SetZoom(int32_t zoom) = 0;

  virtual void SetPen(const Pen& pen) = 0;
  virtual void SetBrush(const Brush& brush) = 0;
  virtual void SetFont(const Font& font) = 0;
  virtual const Font& CurrentFont() const = 0;
  // Opaque backgrounds fill the gaps of dashed pens, hatches and text cells.
  virtual void SetBackground(bool opaque, int32_t colour) = 0;
  virtual void SetCopyMode(CopyMode mode) = 0;

  virtual void MoveTo(Point p) = 0;
  virtual void LineTo(Point p) = 0;
  virtual Point PenPosition() const = 0;
  virtual void Rectangle(const Rect& r) = 0;
  virtual void Ellipse(const Rect& r) = 0;
  virtual void RoundRect(const Rect& r, int32_t cornerWidth, int32_t cornerHeight) = 0;
  virtual void FillRect(const Rect& r) = 0;  // with the brush, no outline
  virtual void Polyline(const std::vector<Point>& points) = 0;
  virtual void Polygon(const std::vector<Point>& points) = 0;
  // Text whose cell's top-left corner is p; CP932.
  virtual void TextOut(Point p, const std::string& text) = 0;
  virtual int32_t TextWidth(const std::string& text) = 0;
  virtual int32_t TextHeight(const std::string& text) = 0;
  virtual void StretchBitmap(const Rect& target, const Bitmap& bitmap, CopyMode mode) = 0;
};

}  // namespace engine
