/*
 * Decodes bitmap bytes from metafile records into opaque 32-bit pixels (0xFF000000 | R << 16 | G
 * << 8 | B), and crops decoded bitmaps. DecodeDib reads a BITMAPINFOHEADER, its colour table and
 * the padded rows, flipping bottom-up storage so output row 0 is the top. DecodeDdb reads a fixed
 * 10-byte header followed by top-down rows. Both check every size against the byte count before
 * reading pixels and return nothing for layouts they do not map. CropBitmap works on either
 * result.
 */
#include "engine/Dib.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/Images.h"

namespace engine {
namespace {

// Little-endian reads; callers must first check that at + 3 (or at + 1 for U16) lies inside the
// bytes.
uint32_t U32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

std::optional<Bitmap> DecodeDib(std::string_view b) {
  // 40 bytes is the smallest header whose fields are read below, including the used-colour count
  // at offset 32.
  if (b.size() < 40) return std::nullopt;
  const uint32_t headerSize = U32(b, 0);
  const int32_t width = static_cast<int32_t>(U32(b, 4));
  const int32_t rawHeight = static_cast<int32_t>(U32(b, 8));
  const uint16_t bits = U16(b, 14);
  const uint32_t compression = U32(b, 16);
  const uint32_t used = U32(b, 32);
  // Only uncompressed data is handled, and INT32_MIN is refused because its negation would
  // overflow.
  if (headerSize < 40 || headerSize > b.size() || compression != 0 || width <= 0 ||
      rawHeight == 0 || rawHeight == INT32_MIN) {
    return std::nullopt;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  const bool bottomUp = rawHeight > 0;
  const int32_t height = bottomUp ? rawHeight : -rawHeight;
  // The product is taken in 64 bits so a width and height near 2^31 cannot wrap before the limit
  // check.
  if (int64_t{width} * height > kMaxPicturePixels) return std::nullopt;
  // Palette size is the header's used count when it lies between 1 and 2^bits, else the full
  // 2^bits; an 8-bit image with used 0 has 256 entries, 1024 bytes. Depths above 8 have no table.
  const size_t colours = bits <= 8 ? (used != 0 && used <= (1u << bits) ? used : 1u << bits) : 0;
  const size_t tableAt = headerSize;
  const size_t pixelsAt = tableAt + colours * 4;
  // Rows are padded to 4 bytes: a 10-pixel 24-bit row is (240 + 31) / 32 * 4 = 32 bytes, not 30.
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // Written as a subtraction so that pixelsAt plus the row bytes cannot overflow size_t.
  if (pixelsAt > b.size() || stride * static_cast<size_t>(height) > b.size() - pixelsAt) {
    return std::nullopt;
  }
  auto colour = [&](size_t index) -> uint32_t {
    // An index past the table, possible when used is below 2^bits, gives opaque black.
    if (index >= colours) return 0xFF000000u;
    const size_t at = tableAt + index * 4;  // blue, green, red, reserved
    return 0xFF000000u | static_cast<unsigned char>(b[at + 2]) << 16 |
           static_cast<unsigned char>(b[at + 1]) << 8 | static_cast<unsigned char>(b[at]);
  };
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixels.resize(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    // Bottom-up data stores the top row last, so output row y reads stored row height - 1 - y.
    const size_t row = pixelsAt + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
    uint32_t* out = bitmap.pixels.data() + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      const auto byte = [&](size_t i) { return static_cast<unsigned char>(b[row + i]); };
      switch (bits) {
        case 1:
          // The most significant bit is the leftmost pixel; x = 10 reads byte 1, bit 5.
          out[x] = colour(byte(x / 8) >> (7 - x % 8) & 1);
          break;
        case 4:
          // An even x takes the high nibble and an odd x the low one.
          out[x] = colour(x % 2 == 0 ? byte(x / 2) >> 4 : byte(x / 2) & 0x0F);
          break;
        case 8:
          out[x] = colour(byte(x));
          break;
        default: {
          // 24- and 32-bit pixels share this path; the fourth byte of a 32-bit pixel is ignored
          // and alpha is forced opaque.
          const size_t at = static_cast<size_t>(x) * (bits / 8);
          out[x] =
              0xFF000000u | uint32_t{byte(at + 2)} << 16 | uint32_t{byte(at + 1)} << 8 | byte(at);
        }
      }
    }
  }
  return bitmap;
}

bool DibIsBottomUp(std::string_view b) {
  // Only the sign of the height field decides, and fewer than 12 bytes count as top-down.
  return b.size() >= 12 && static_cast<int32_t>(U32(b, 8)) > 0;
}

std::optional<Bitmap> DecodeDdb(std::string_view b) {
  // Type, width, height, bytes a row, planes, bits a pixel.
  if (b.size() < 10) return std::nullopt;
  // Width and height are signed 16-bit fields; anything not positive is refused below.
  const int32_t width = static_cast<int16_t>(U16(b, 2));
  const int32_t height = static_cast<int16_t>(U16(b, 4));
  const size_t stride = U16(b, 6);
  const unsigned bits = static_cast<unsigned char>(b[9]);
  if (width <= 0 || height <= 0 || (bits != 1 && bits != 24 && bits != 32)) return std::nullopt;
  // The header's row byte count must hold at least the row's pixels: 20 one-bit pixels need (20 +
  // 7) / 8 = 3 bytes.
  if (stride < (static_cast<size_t>(width) * bits + 7) / 8) return std::nullopt;
  // b.size() is at least 10 here, so the subtraction cannot wrap.
  if (stride * static_cast<size_t>(height) > b.size() - 10) return std::nullopt;
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixels.resize(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    const size_t row = 10 + stride * static_cast<size_t>(y);
    uint32_t* out = bitmap.pixels.data() + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      const auto byte = [&](size_t i) { return static_cast<unsigned char>(b[row + i]); };
      if (bits == 1) {
        // A set bit is white and a clear bit black, with no palette involved.
        out[x] = (byte(x / 8) >> (7 - x % 8) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
      } else {
        const size_t at = static_cast<size_t>(x) * (bits / 8);
        out[x] =
            0xFF000000u | uint32_t{byte(at + 2)} << 16 | uint32_t{byte(at + 1)} << 8 | byte(at);
      }
    }
  }
  return bitmap;
}

Bitmap CropBitmap(Bitmap bitmap, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Edges are clamped in 64 bits so x + width cannot overflow, and right and bottom never fall
  // below left and top.
  const int64_t left = std::clamp<int64_t>(x, 0, bitmap.width);
  const int64_t top = std::clamp<int64_t>(y, 0, bitmap.height);
  const int64_t right = std::clamp<int64_t>(int64_t{x} + width, left, bitmap.width);
  const int64_t bottom = std::clamp<int64_t>(int64_t{y} + height, top, bitmap.height);
  // A 100 by 50 bitmap cropped at (90, 40, 20, 20) keeps columns 90 to 99 and rows 40 to 49, a 10
  // by 10 part; an empty or whole-covering rectangle returns the input as it came.
  if (width <= 0 || height <= 0 || right == left || bottom == top ||
      (left == 0 && top == 0 && right == bitmap.width && bottom == bitmap.height)) {
    return bitmap;
  }
  Bitmap part;
  part.width = static_cast<int32_t>(right - left);
  part.height = static_cast<int32_t>(bottom - top);
  part.pixels.reserve(static_cast<size_t>(part.width) * part.height);
  for (int64_t row = top; row < bottom; ++row) {
    // Each kept row contributes its [left, right) slice in order, so the part stays row-major like
    // the source.
    const auto begin = bitmap.pixels.begin() + row * bitmap.width;
    part.pixels.insert(part.pixels.end(), begin + left, begin + right);
  }
  return part;
}

}  // namespace engine
