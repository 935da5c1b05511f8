#include "engine/MetafilePlayer.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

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
  kExtTextOut = 0x0A32
};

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
        c_.TextOut(Map(S16(yAt + 2), S16(yAt)), b_.substr(textAt, n));
        break;
      }
      case kExtTextOut: {
        const int16_t y = S16(at), x = S16(at + 2);
        const size_t n = U16(at + 4);
        const uint16_t options = U16(at + 6);
        size_t textAt = at + 8 + ((options & 0x0006) ? 8 : 0);
        if (textAt + n > at + length) break;
        c_.TextOut(Map(x, y), b_.substr(textAt, n));
        break;
      }
      default:
        break;
    }
  }

  Canvas& c_;
  const std::string& b_;
  Rect target_;
  int32_t orgX_ = 0, orgY_ = 0, extX_ = 0, extY_ = 0;
  int32_t textColour_ = 0;
  std::vector<GdiObject> objects_;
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

void PlayMetafile(Canvas& canvas, const std::string& path, const Rect& target) {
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
  Player(canvas, bytes, target).Play();
  canvas.SetFont(font);
  canvas.SetBackground(false, 0xFFFFFF);
}

}  // namespace engine
