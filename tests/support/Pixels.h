// Reading pictures of pages back: hatch directions, colour distances, and small bitmaps to draw.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

// +1 when the dark pixels of the area run downward to the right ("\\\\"), -1 when they rise:
// a dark pixel's partner reach pixels down-right or up-right is counted. reach is more than
// a line is thick and less than the lines are apart (4 for hatches drawn at 254 dpi).
inline int HatchDirection(const QImage& image, QRect area, int reach = 4) {
  int down = 0, up = 0;
  auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
  for (int y = area.top() + reach; y < area.bottom() - reach; ++y) {
    for (int x = area.left(); x < area.right() - reach; ++x) {
      if (!dark(x, y)) continue;
      down += dark(x + reach, y + reach);
      up += dark(x + reach, y - reach);
    }
  }
  return down > 2 * up ? 1 : up > 2 * down ? -1 : 0;
}

// The sum of the three channels' differences.
inline int ColourDistance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
         std::abs(qBlue(a) - qBlue(b));
}

// A one-row bitmap file of 24 bits with the pixels given, left to right.
inline std::string OneRowBmp(const std::vector<QRgb>& pixels) {
  const uint32_t width = static_cast<uint32_t>(pixels.size());
  const uint32_t stride = (width * 3 + 3) / 4 * 4;
  std::string bmp = "BM";
  auto put = [&bmp](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bmp += static_cast<char>(v >> (8 * i));
  };
  put(54 + stride, 4), put(0, 4), put(54, 4);
  put(40, 4), put(width, 4), put(1, 4), put(1, 2), put(24, 2), put(0, 4), put(stride, 4);
  put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  for (QRgb p : pixels) put(qBlue(p), 1), put(qGreen(p), 1), put(qRed(p), 1);
  bmp.append(stride - width * 3, '\0');
  return bmp;
}

}  // namespace testsupport
