// The canvas over a QPainter: a widget, an image, a PDF or a printer's page.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <optional>

#include "engine/Canvas.h"
#include "ui/CanvasLog.h"

namespace engine {
struct EngineContext;
}

namespace ui {

class PainterCanvas : public engine::Canvas {
 public:
  // printer: the printer's page (or a PDF standing for it). The painter's transform when the
  // canvas is made is kept under every zoom.
  PainterCanvas(QPainter& painter, bool printer);

  const engine::TargetTraits& Traits() const override {
    return printer_ ? engine::kPaperTraits : engine::kScreenTraits;
  }
  void SetZoom(int32_t zoom) override;
  void SetPen(const engine::Pen& pen) override;
  void SetBrush(const engine::Brush& brush) override;
  void SetFont(const engine::Font& font) override;
  const engine::Font& CurrentFont() const override { return font_; }
  void SetBackground(bool opaque, int32_t colour) override;
  void SetCopyMode(engine::CopyMode mode) override;
  void MoveTo(engine::Point p) override { position_ = p; }
  void LineTo(engine::Point p) override;
  engine::Point PenPosition() const override { return position_; }
  void Rectangle(const engine::Rect& r) override;
  void Ellipse(const engine::Rect& r) override;
  void RoundRect(const engine::Rect& r, int32_t cornerWidth, int32_t cornerHeight) override;
  void FillRect(const engine::Rect& r) override;
  void Polyline(const std::vector<engine::Point>& points) override;
  void Polygon(const std::vector<engine::Point>& points) override;
  void TextOut(engine::Point p, const std::string& text) override;
  int32_t TextWidth(const std::string& text) override;
  int32_t TextHeight(const std::string& text) override;
  void StretchBitmap(const engine::Rect& target, const engine::Bitmap& bitmap,
                     engine::CopyMode mode) override;

  static QColor ColourOf(int32_t value);

 private:
  void ApplyComposition(engine::CopyMode mode);
  // On a vector page: keeps the call that make() returns for drawing the page again.
  template <typename Make>
  void Keep(Make make) {
    if (log_) log_->Add(make());
  }
  // On a vector page: draws the page so far into an image over the target's device pixels,
  // ANDs the bitmap into it and puts the image on the page. False when it cannot.
  bool ComposeAnd(const engine::Rect& target, const engine::Bitmap& bitmap);

  QPainter& painter_;
  bool printer_;
  bool raster_;
  QTransform base_;
  std::optional<CanvasLog> log_;
  engine::Font font_;
  QFont qfont_;
  bool vertical_ = false;  // an "@" face: each glyph turned as in vertical writing
  std::optional<QFontMetrics> metrics_;
  engine::Point position_;
  QPen pen_;
  QBrush brush_;
};

// Lets the engine read bitmap files through Qt's image library.
void InstallBitmapLoader(engine::EngineContext& context);

}  // namespace ui
