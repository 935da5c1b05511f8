#include "ui/PainterCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/EngineContext.h"
#include "engine/Images.h"
#include "ui/FaceMap.h"
#include "ui/QtText.h"

namespace ui {
namespace {

// The characters of a text, a surrogate pair kept whole.
QStringList Characters(const QString& s) {
  QStringList chars;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const qsizetype n = s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
    chars.append(s.mid(i, n));
    i += n - 1;
  }
  return chars;
}

}  // namespace

PainterCanvas::PainterCanvas(QPainter& painter, bool printer)
    : painter_(painter),
      printer_(printer),
      raster_(painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster),
      base_(painter.transform()) {
  if (!raster_) log_.emplace();
  // Hatches belong to the page: they grow with the zoom, as everything else on it does.
  painter_.setRenderHint(QPainter::NonCosmeticBrushPatterns);
}

QColor PainterCanvas::ColourOf(int32_t v) {
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

void PainterCanvas::SetZoom(int32_t zoom) {
  Keep([&] { return [zoom](engine::Canvas& c) { c.SetZoom(zoom); }; });
  painter_.setTransform(base_);
  painter_.scale(zoom / 10.0, zoom / 10.0);
}

void PainterCanvas::SetPen(const engine::Pen& pen) {
  Keep([&] { return [pen](engine::Canvas& c) { c.SetPen(pen); }; });
  static const Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                         Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen,
                                         Qt::SolidLine};
  pen_ = QPen(ColourOf(pen.colour), pen.width, kStyles[static_cast<int>(pen.style)], Qt::FlatCap,
              Qt::MiterJoin);
  painter_.setPen(pen_);
}

void PainterCanvas::SetBrush(const engine::Brush& brush) {
  Keep([&] { return [brush](engine::Canvas& c) { c.SetBrush(brush); }; });
  // The forward diagonal hatch runs downward from left to right ("\\\\"), as Qt's forward one
  // does; the backward one rises ("////").
  static const Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                           Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                           Qt::CrossPattern, Qt::DiagCrossPattern};
  brush_ = QBrush(ColourOf(brush.colour), kStyles[static_cast<int>(brush.style)]);
  // A hatch's lines lie as far apart on paper as on the screen at full size: its 8-pixel
  // pattern is a screen's (96 dots per inch), drawn to the target's resolution.
  const int dpi = painter_.device() ? painter_.device()->logicalDpiX() : 96;
  if (brush.style >= engine::BrushStyle::Horizontal && dpi > 96) {
    brush_.setTransform(QTransform::fromScale(dpi / 96.0, dpi / 96.0));
  }
  painter_.setBrush(brush_);
}

void PainterCanvas::SetFont(const engine::Font& font) {
  // Text records set the font each time; most of them set the one already there.
  if (metrics_ && font == font_) return;
  Keep([&] { return [font](engine::Canvas& c) { c.SetFont(font); }; });
  font_ = font;
  // "@face" is the face's vertical-writing form: the face itself, each glyph turned.
  vertical_ = !font.face.empty() && font.face[0] == '@';
  const std::string face = vertical_ ? font.face.substr(1) : font.face;
  // Glyphs beyond any paper would only cost the font engine memory.
  qfont_ = MakeFont(Q(face), std::clamp(std::abs(font.height), 1, 20000));
  qfont_.setBold(font.bold);
  qfont_.setItalic(font.italic);
  qfont_.setUnderline(font.underline);
  qfont_.setStrikeOut(font.strikeOut);
  qfont_.setFixedPitch(font.fixedPitch);
  qfont_.setStyleStrategy(QFont::PreferAntialias);
  painter_.setFont(qfont_);
  metrics_.emplace(qfont_, painter_.device());
}

void PainterCanvas::SetBackground(bool opaque, int32_t colour) {
  Keep([&] { return [opaque, colour](engine::Canvas& c) { c.SetBackground(opaque, colour); }; });
  painter_.setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(ColourOf(colour));
}

void PainterCanvas::ApplyComposition(engine::CopyMode mode) {
  if (mode == engine::CopyMode::Copy) {
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  } else if (raster_) {
    painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  } else {
    // No raster operations on vector targets: multiply leaves white transparent.
    painter_.setCompositionMode(QPainter::CompositionMode_Multiply);
  }
}

void PainterCanvas::SetCopyMode(engine::CopyMode mode) {
  Keep([&] { return [mode](engine::Canvas& c) { c.SetCopyMode(mode); }; });
  ApplyComposition(mode);
}

void PainterCanvas::LineTo(engine::Point p) {
  Keep([&] {
    return [from = position_, p](engine::Canvas& c) {
      c.MoveTo(from);
      c.LineTo(p);
    };
  });
  painter_.setPen(pen_);
  painter_.drawLine(QPointF(position_.x, position_.y), QPointF(p.x, p.y));
  position_ = p;
}

void PainterCanvas::Rectangle(const engine::Rect& r) {
  Keep([&] { return [r](engine::Canvas& c) { c.Rectangle(r); }; });
  painter_.setPen(pen_);
  painter_.setBrush(brush_);
  painter_.drawRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

void PainterCanvas::Ellipse(const engine::Rect& r) {
  Keep([&] { return [r](engine::Canvas& c) { c.Ellipse(r); }; });
  painter_.setPen(pen_);
  painter_.setBrush(brush_);
  painter_.drawEllipse(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

void PainterCanvas::RoundRect(const engine::Rect& r, int32_t w, int32_t h) {
  Keep([&] { return [r, w, h](engine::Canvas& c) { c.RoundRect(r, w, h); }; });
  painter_.setPen(pen_);
  painter_.setBrush(brush_);
  painter_.drawRoundedRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), w / 2.0,
                           h / 2.0);
}

void PainterCanvas::FillRect(const engine::Rect& r) {
  Keep([&] { return [r](engine::Canvas& c) { c.FillRect(r); }; });
  painter_.fillRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top), brush_);
}

namespace {
QPolygonF ToPolygon(const std::vector<engine::Point>& points) {
  QPolygonF polygon;
  for (const engine::Point& p : points) polygon << QPointF(p.x, p.y);
  return polygon;
}
}  // namespace

void PainterCanvas::Polyline(const std::vector<engine::Point>& points) {
  Keep([&] { return [points](engine::Canvas& c) { c.Polyline(points); }; });
  painter_.setPen(pen_);
  painter_.drawPolyline(ToPolygon(points));
}

void PainterCanvas::Polygon(const std::vector<engine::Point>& points) {
  Keep([&] { return [points](engine::Canvas& c) { c.Polygon(points); }; });
  painter_.setPen(pen_);
  painter_.setBrush(brush_);
  painter_.drawPolygon(ToPolygon(points));
}

void PainterCanvas::TextOut(engine::Point p, const std::string& text) {
  Keep([&] { return [p, text](engine::Canvas& c) { c.TextOut(p, text); }; });
  if (!metrics_) SetFont(font_);
  const QFontMetrics& fm = *metrics_;
  QString s = Q(text);
  painter_.setPen(ColourOf(font_.colour));
  if (painter_.backgroundMode() == Qt::OpaqueMode) {
    painter_.fillRect(QRect(p.x, p.y, fm.horizontalAdvance(s), fm.height()), painter_.background());
  }
  if (!vertical_) {
    painter_.drawText(QPointF(p.x, p.y + fm.ascent()), s);
  } else {
    // Each character turned a quarter clockwise about the middle of its cell, as vertical
    // writing sets brackets, dashes and the long-vowel mark.
    qreal x = p.x;
    for (const QString& ch : Characters(s)) {
      const qreal w = fm.horizontalAdvance(ch), h = fm.height();
      painter_.save();
      painter_.translate(x + w / 2, p.y + h / 2);
      painter_.rotate(90);
      painter_.drawText(QPointF(-w / 2, -h / 2 + fm.ascent()), ch);
      painter_.restore();
      x += w;
    }
  }
  painter_.setPen(pen_);
}

int32_t PainterCanvas::TextWidth(const std::string& text) {
  if (!metrics_) SetFont(font_);
  return metrics_->horizontalAdvance(Q(text));
}

int32_t PainterCanvas::TextHeight(const std::string&) {
  if (!metrics_) SetFont(font_);
  return metrics_->height();
}

void PainterCanvas::StretchBitmap(const engine::Rect& target, const engine::Bitmap& bitmap,
                                  engine::CopyMode mode) {
  if (mode == engine::CopyMode::And && !raster_ && ComposeAnd(target, bitmap)) return;
  Keep([&] {
    return [target, kept = std::make_shared<const engine::Bitmap>(bitmap),
            mode](engine::Canvas& c) { c.StretchBitmap(target, *kept, mode); };
  });
  QImage image(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
               QImage::Format_ARGB32);
  const QRectF box(target.left, target.top, target.right - target.left, target.bottom - target.top);
  if (mode == engine::CopyMode::And && !raster_) {
    // Without the page drawn so far, white is drawn as transparent: white ANDed onto
    // anything leaves it as it was. Exact for black-and-white pictures.
    QImage clear = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < clear.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(clear.scanLine(y));
      for (int x = 0; x < clear.width(); ++x) {
        if ((row[x] & 0xFFFFFFu) == 0xFFFFFFu) row[x] = 0;
      }
    }
    ApplyComposition(engine::CopyMode::Copy);
    painter_.drawImage(box, clear);
    return;
  }
  ApplyComposition(mode);
  painter_.drawImage(box, image);
  ApplyComposition(engine::CopyMode::Copy);
}

bool PainterCanvas::ComposeAnd(const engine::Rect& target, const engine::Bitmap& bitmap) {
  if (!log_ || !log_->Complete() || !painter_.device()) return false;
  const QRectF box(target.left, target.top, target.right - target.left, target.bottom - target.top);
  const QRect page(0, 0, painter_.device()->width(), painter_.device()->height());
  const QRect region = painter_.transform().mapRect(box.normalized()).toAlignedRect() & page;
  if (region.isEmpty()) return true;
  // The region in device pixels, fewer where it is larger than a sheet at high resolution.
  constexpr double kMaxPixels = 16e6;
  const double pixels = static_cast<double>(region.width()) * region.height();
  const double f = pixels > kMaxPixels ? std::sqrt(kMaxPixels / pixels) : 1.0;
  QImage under(std::max(1, static_cast<int>(std::ceil(region.width() * f))),
               std::max(1, static_cast<int>(std::ceil(region.height() * f))), QImage::Format_RGB32);
  if (under.isNull()) return false;
  under.fill(Qt::white);
  {
    QPainter p(&under);
    p.setRenderHints(painter_.renderHints());
    QTransform toRegion;
    toRegion.scale(f, f);
    toRegion.translate(-region.x(), -region.y());
    p.setTransform(base_ * toRegion);
    PainterCanvas again(p, printer_);
    log_->ReplayOnto(again);
    again.StretchBitmap(target, bitmap, engine::CopyMode::And);
  }
  Keep([&] {
    return [target, kept = std::make_shared<const engine::Bitmap>(bitmap)](engine::Canvas& c) {
      c.StretchBitmap(target, *kept, engine::CopyMode::And);
    };
  });
  painter_.save();
  painter_.resetTransform();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.drawImage(QRectF(region), under);
  painter_.restore();
  return true;
}

void InstallBitmapLoader(engine::EngineContext& context) {
  // A bitmap whose header claims more than 64 MB of pixels is refused before it is decoded
  // (it is copied twice on its way to the canvas).
  QImageReader::setAllocationLimit(64);
  context.bitmapLoader = [](const std::string& path) -> std::optional<engine::Bitmap> {
    QImage image(Q(path), "BMP");
    if (image.isNull()) return std::nullopt;
    image = image.convertToFormat(QImage::Format_ARGB32);
    engine::Bitmap b;
    b.width = image.width();
    b.height = image.height();
    b.pixels.resize(static_cast<size_t>(b.width) * b.height);
    for (int y = 0; y < b.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
      std::copy(row, row + b.width, b.pixels.begin() + static_cast<size_t>(y) * b.width);
    }
    return b;
  };
}

}  // namespace ui
