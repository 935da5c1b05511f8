#include "engine/MetafilePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/Dib.h"
#include "engine/ErrorLog.h"
#include "platform/Paths.h"

namespace engine {
namespace {

enum : uint16_t {
  kEof = 0x0000,
  kSetBkMode = 0x0102,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kCreatePen = 0x02FA,
  kCreateFont = 0x02FB,
  kCreateBrush = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kTextOut = 0x0521,
  kExtTextOut = 0x0A32,
  kSetTextAlign = 0x012E,
  kPolyPolygon = 0x0538,
  kRoundRect = 0x061C,
  kArc = 0x0817,
  kPie = 0x081A,
  kChord = 0x0830,
  kStretchBlt = 0x0B23,
  kDibStretchBlt = 0x0B41,
  kStretchDib = 0x0F43,
};

// Records that only set state the player keeps its own way, or that change nothing drawn.
constexpr uint16_t kQuiet[] = {0x0103 /* SetMapMode */,      0x0104 /* SetROP2 */,
                               0x0106 /* SetPolyFillMode */, 0x0107 /* SetStretchBltMode */,
                               0x0201 /* SetBkColor */,      0x001E /* SaveDC */,
                               0x0127 /* RestoreDC */,       0x0231 /* SetMapperFlags */,
                               0x00F7 /* CreatePalette */,   0x0234 /* SelectPalette */,
                               0x0035 /* RealizePalette */,  0x0626 /* Escape */,
                               0x020D /* SetViewportOrg */,  0x020E /* SetViewportExt */};

constexpr uint32_t kSrcAnd = 0x008800C6;
constexpr double kPi = 3.14159265358979323846;

struct GdiObject {
  enum Kind { None, PenObject, BrushObject, FontObject } kind = None;
  Pen pen;
  Brush brush;
  Font font;
};

class Player {
 public:
  Player(Canvas& c, const std::string& bytes, const Rect& target)
      : c_(c), b_(bytes), target_(target) {}

  void Play() {
    size_t pos = 0;
    if (U32(0) == 0x9AC6CDD7u) {
      // Placeable header: its bounding box gives the window when the file sets none.
      orgX_ = S16(6);
      orgY_ = S16(8);
      extX_ = S16(10) - orgX_;
      extY_ = S16(12) - orgY_;
      pos = 22;
    }
    if (pos + 18 > b_.size() || (U16(pos) != 1 && U16(pos) != 2)) {
      throw std::runtime_error("not a metafile");
    }
    const size_t headerWords = U16(pos + 2);
    const size_t maxObjects = U16(pos + 10);
    objects_.assign(maxObjects, GdiObject());
    pos += headerWords * 2;
    while (pos + 6 <= b_.size()) {
      const size_t words = U32(pos);
      const uint16_t function = U16(pos + 4);
      if (function == kEof || words < 3) break;
      const size_t size = words * 2;
      if (pos + size > b_.size()) break;
      Record(function, pos + 6, size - 6);
      pos += size;
    }
  }

  // The kinds of record the picture holds that were not drawn, as hexadecimal function codes.
  std::string NotDrawn() const {
    std::string kinds;
    char code[8];
    for (uint16_t f : notDrawn_) {
      std::snprintf(code, sizeof code, "0x%04X", f);
      kinds += (kinds.empty() ? "" : " ") + std::string(code);
    }
    return kinds;
  }

 private:
  uint16_t U16(size_t at) const {
    if (at + 2 > b_.size()) return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(b_[at]) |
                                 static_cast<unsigned char>(b_[at + 1]) << 8);
  }
  int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
  int32_t Colour(size_t at) const { return static_cast<int32_t>(U32(at) & 0xFFFFFF); }

  Point Map(int32_t x, int32_t y) const {
    const double sx = extX_ != 0 ? double(target_.right - target_.left) / extX_ : 1;
    const double sy = extY_ != 0 ? double(target_.bottom - target_.top) / extY_ : 1;
    return {Clamp(target_.left + (x - orgX_) * sx), Clamp(target_.top + (y - orgY_) * sy)};
  }
  int32_t MapLength(int32_t v) const {
    const double sy = extY_ != 0 ? double(target_.bottom - target_.top) / extY_ : 1;
    return Clamp(std::abs(v * sy));
  }
  // A tiny window stretched over a page must not overflow the device coordinates.
  static int32_t Clamp(double v) { return static_cast<int32_t>(std::clamp(v, -1e9, 1e9)); }
  Rect MapRect(size_t at) const {  // parameters are bottom, right, top, left
    Point a = Map(S16(at + 6), S16(at + 4)), b = Map(S16(at + 2), S16(at));
    return {a.x, a.y, b.x, b.y};
  }
  std::vector<Point> Points(size_t at, size_t length) const {
    std::vector<Point> points;
    const size_t n = U16(at);
    for (size_t i = 0; i < n && at + 2 + i * 4 + 4 <= at + length; ++i) {
      points.push_back(Map(S16(at + 2 + i * 4), S16(at + 4 + i * 4)));
    }
    return points;
  }
  // The points of an elliptic arc in the rectangle (left, top, right, bottom; logical units),
  // counter-clockwise from the start radial to the end radial, as the platform draws them.
  std::vector<Point> ArcPoints(size_t at) const {
    const double yEnd = S16(at), xEnd = S16(at + 2), yStart = S16(at + 4), xStart = S16(at + 6);
    const double bottom = S16(at + 8), right = S16(at + 10), top = S16(at + 12),
                 left = S16(at + 14);
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
    const double a0 = std::atan2(cy - yStart, xStart - cx);
    double a1 = std::atan2(cy - yEnd, xEnd - cx);
    if (a1 <= a0) a1 += 2 * kPi;
    std::vector<Point> points;
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
      const double t = a0 + (a1 - a0) * i / steps;
      points.push_back(Map(static_cast<int32_t>(std::lround(cx + rx * std::cos(t))),
                           static_cast<int32_t>(std::lround(cy - ry * std::sin(t)))));
    }
    return points;
  }
  Point Centre(size_t rectAt) const {
    return Map((S16(rectAt + 6) + S16(rectAt + 2)) / 2, (S16(rectAt + 4) + S16(rectAt)) / 2);
  }

  // The reference point of a text as the alignment set by SetTextAlign places it.
  Point Aligned(Point p, const std::string& text) {
    const uint16_t horizontal = textAlign_ & 0x0006, vertical = textAlign_ & 0x0018;
    if (horizontal == 0x0006)
      p.x -= c_.TextWidth(text) / 2;
    else if (horizontal == 0x0002)
      p.x -= c_.TextWidth(text);
    if (vertical == 0x0008)
      p.y -= c_.TextHeight(text);
    else if (vertical == 0x0018)
      p.y -= c_.TextHeight(text) * 4 / 5;
    return p;
  }

  // A bitmap stretched into the destination (x, y, width, height in logical units).
  // A bitmap record: the source rectangle (x, y from the bitmap's top row) of the bitmap at
  // bitmapAt stretched into the destination rectangle.
  struct Blit {
    int32_t srcX, srcY, srcW, srcH;
    int32_t x, y, w, h;
    uint32_t rop;
  };
  enum class BitmapKind { Dib, DibFromBottom, Ddb };

  void DrawBitmap(size_t bitmapAt, size_t end, BitmapKind kind, Blit blit, uint16_t f) {
    std::optional<Bitmap> bitmap;
    if (bitmapAt < end && end <= b_.size()) {
      const std::string_view bytes = std::string_view(b_).substr(bitmapAt, end - bitmapAt);
      bitmap = kind == BitmapKind::Ddb ? DecodeDdb(bytes) : DecodeDib(bytes);
      // StretchDIB counts the source's y from the bottom row of a bottom-up DIB.
      if (bitmap && kind == BitmapKind::DibFromBottom && DibIsBottomUp(bytes)) {
        blit.srcY = bitmap->height - blit.srcY - blit.srcH;
      }
    }
    if (!bitmap) {
      notDrawn_.insert(f);
      return;
    }
    const Bitmap part = CropBitmap(std::move(*bitmap), blit.srcX, blit.srcY, std::abs(blit.srcW),
                                   std::abs(blit.srcH));
    const Point a = Map(blit.x, blit.y), b = Map(blit.x + blit.w, blit.y + blit.h);
    c_.StretchBitmap({a.x, a.y, b.x, b.y}, part,
                     blit.rop == kSrcAnd ? CopyMode::And : CopyMode::Copy);
  }

  // Source h w y x, destination h w y x, from at: the order of the bitmap records.
  Blit BlitAt(size_t at, uint32_t rop) const {
    return {S16(at + 6),  S16(at + 4),  S16(at + 2), S16(at), S16(at + 14),
            S16(at + 12), S16(at + 10), S16(at + 8), rop};
  }

  void Store(const GdiObject& o) {
    for (GdiObject& slot : objects_) {
      if (slot.kind == GdiObject::None) {
        slot = o;
        return;
      }
    }
  }

  void Record(uint16_t f, size_t at, size_t length) {
    switch (f) {
      case kSetWindowOrg:
        orgY_ = S16(at);
        orgX_ = S16(at + 2);
        break;
      case kSetWindowExt:
        extY_ = S16(at);
        extX_ = S16(at + 2);
        break;
      case kMoveTo:
        c_.MoveTo(Map(S16(at + 2), S16(at)));
        break;
      case kLineTo:
        c_.LineTo(Map(S16(at + 2), S16(at)));
        break;
      case kRectangle:
        c_.Rectangle(MapRect(at));
        break;
      case kEllipse:
        c_.Ellipse(MapRect(at));
        break;
      case kPolyline:
        c_.Polyline(Points(at, length));
        break;
      case kPolygon:
        c_.Polygon(Points(at, length));
        break;
      case kCreatePen: {
        GdiObject o;
        o.kind = GdiObject::PenObject;
        const int style = U16(at) & 0x0F;
        o.pen = {MapLength(S16(at + 2)),
                 style <= 6 ? static_cast<PenStyle>(style) : PenStyle::Solid, Colour(at + 6)};
        Store(o);
        break;
      }
      case kCreateBrush: {
        GdiObject o;
        o.kind = GdiObject::BrushObject;
        const int style = U16(at);  // 0 solid, 1 null, 2 hatched
        BrushStyle bs = style == 1 ? BrushStyle::Clear : BrushStyle::Solid;
        if (style == 2) {
          const int hatch = U16(at + 6);
          bs = hatch <= 5 ? static_cast<BrushStyle>(hatch + 2) : BrushStyle::Solid;
        }
        o.brush = {Colour(at + 2), bs};
        Store(o);
        break;
      }
      case kCreateFont: {
        GdiObject o;
        o.kind = GdiObject::FontObject;
        o.font = c_.CurrentFont();
        o.font.height = -MapLength(S16(at));
        o.font.bold = S16(at + 8) >= 600;
        o.font.italic = at + 10 < b_.size() && b_[at + 10] != 0;
        o.font.underline = at + 11 < b_.size() && b_[at + 11] != 0;
        o.font.strikeOut = at + 12 < b_.size() && b_[at + 12] != 0;
        std::string face;
        for (size_t i = at + 18; i < at + length && i < b_.size() && b_[i] != '\0'; ++i)
          face += b_[i];
        if (!face.empty()) o.font.face = face;
        Store(o);
        break;
      }
      case kSelectObject: {
        const size_t index = U16(at);
        if (index >= objects_.size()) break;
        const GdiObject& o = objects_[index];
        if (o.kind == GdiObject::PenObject) c_.SetPen(o.pen);
        if (o.kind == GdiObject::BrushObject) c_.SetBrush(o.brush);
        if (o.kind == GdiObject::FontObject) {
          Font f = o.font;
          f.colour = textColour_;
          c_.SetFont(f);
        }
        break;
      }
      case kDeleteObject: {
        const size_t index = U16(at);
        if (index < objects_.size()) objects_[index] = GdiObject();
        break;
      }
      case kSetTextColor: {
        textColour_ = Colour(at);
        Font f = c_.CurrentFont();
        f.colour = textColour_;
        c_.SetFont(f);
        break;
      }
      case kSetBkMode:
        c_.SetBackground(U16(at) == 2, 0xFFFFFF);
        break;
      case kTextOut: {
        const size_t n = U16(at);
        const size_t textAt = at + 2;
        const size_t yAt = textAt + ((n + 1) & ~size_t{1});
        if (yAt + 4 > at + length) break;
        const std::string text = b_.substr(textAt, n);
        c_.TextOut(Aligned(Map(S16(yAt + 2), S16(yAt)), text), text);
        break;
      }
      case kExtTextOut: {
        const int16_t y = S16(at), x = S16(at + 2);
        const size_t n = U16(at + 4);
        const uint16_t options = U16(at + 6);
        size_t textAt = at + 8 + ((options & 0x0006) ? 8 : 0);
        if (textAt + n > at + length) break;
        const std::string text = b_.substr(textAt, n);
        c_.TextOut(Aligned(Map(x, y), text), text);
        break;
      }
      case kSetTextAlign:
        textAlign_ = U16(at);
        break;
      case kRoundRect:
        c_.RoundRect(MapRect(at + 4), MapLength(S16(at + 2)), MapLength(S16(at)));
        break;
      case kArc:
        if (length >= 16) c_.Polyline(ArcPoints(at));
        break;
      case kPie:
        if (length >= 16) {
          std::vector<Point> points = ArcPoints(at);
          points.insert(points.begin(), Centre(at + 8));
          c_.Polygon(points);
        }
        break;
      case kChord:
        if (length >= 16) c_.Polygon(ArcPoints(at));
        break;
      case kPolyPolygon: {
        // Each polygon on its own: a hole of one in another is not cut out.
        const size_t count = U16(at);
        size_t pointAt = at + 2 + count * 2;
        for (size_t i = 0; i < count && pointAt <= at + length; ++i) {
          const size_t n = U16(at + 2 + i * 2);
          std::vector<Point> points;
          for (size_t k = 0; k < n && pointAt + 4 <= at + length; ++k, pointAt += 4) {
            points.push_back(Map(S16(pointAt), S16(pointAt + 2)));
          }
          if (points.size() >= 2) c_.Polygon(points);
        }
        break;
      }
      case kStretchDib:  // rop, usage, source h w y x, destination h w y x, the DIB
        if (length >= 22) {
          DrawBitmap(at + 22, at + length, BitmapKind::DibFromBottom, BlitAt(at + 6, U32(at)), f);
        }
        break;
      case kDibStretchBlt:  // rop, source h w y x, destination h w y x, the DIB
        if (length >= 20) {
          DrawBitmap(at + 20, at + length, BitmapKind::Dib, BlitAt(at + 4, U32(at)), f);
        }
        break;
      case kStretchBlt:  // rop, source h w y x, destination h w y x, the device's bitmap
        if (length >= 20) {
          DrawBitmap(at + 20, at + length, BitmapKind::Ddb, BlitAt(at + 4, U32(at)), f);
        }
        break;
      default:
        if (std::find(std::begin(kQuiet), std::end(kQuiet), f) == std::end(kQuiet)) {
          notDrawn_.insert(f);
        }
        break;
    }
  }

  Canvas& c_;
  const std::string& b_;
  Rect target_;
  int32_t orgX_ = 0, orgY_ = 0, extX_ = 0, extY_ = 0;
  int32_t textColour_ = 0;
  uint16_t textAlign_ = 0;
  std::vector<GdiObject> objects_;
  std::set<uint16_t> notDrawn_;
};

// A placeable header's key, or the type word of a memory or disk metafile header.
bool LooksLikeMetafile(const std::string& b) {
  auto u16 = [&b](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(b[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
  };
  if (b.size() >= 22 && u16(0) == 0xCDD7 && u16(2) == 0x9AC6) return true;
  return b.size() >= 18 && (u16(0) == 1 || u16(0) == 2);
}

}  // namespace

void PlayMetafile(EngineContext& engine, Canvas& canvas, const std::string& path,
                  const Rect& target) {
  std::ifstream in(platform::OsPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot open the metafile " + path);
  // The header and the size are checked before the file is read: a picture of a few
  // kilobytes may not be a gigabyte of anything.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0 || size > static_cast<std::streamoff>(kMaxMetafileBytes)) {
    throw std::runtime_error("the metafile " + path + " is larger than " +
                             std::to_string(kMaxMetafileBytes) + " bytes");
  }
  const size_t head = static_cast<size_t>(std::min<std::streamoff>(size, 22));
  std::string bytes(head, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(head));
  if (!LooksLikeMetafile(bytes)) throw std::runtime_error("not a metafile");
  bytes.resize(static_cast<size_t>(size));
  in.read(bytes.data() + head, static_cast<std::streamsize>(bytes.size() - head));
  bytes.resize(head + static_cast<size_t>(in.gcount()));
  // The page's own font and background carry on after the picture.
  const Font font = canvas.CurrentFont();
  Player player(canvas, bytes, target);
  player.Play();
  // Once per picture: which of its records the player did not draw.
  if (const std::string kinds = player.NotDrawn(); !kinds.empty()) {
    LogFailureQuietly(engine, "ImageOut.(IMAGE)",
                      "metafile " + path + ": records not drawn: " + kinds);
  }
  canvas.SetFont(font);
  canvas.SetBackground(false, 0xFFFFFF);
}

}  // namespace engine
