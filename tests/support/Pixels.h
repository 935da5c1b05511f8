// Reading pictures back: hatch directions, colour distances, how a text reads against its
// background, and small bitmaps to draw.
#pragma once

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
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

// WCAG's contrast ratio of two colours, 1 to 21.
inline double Contrast(QRgb a, QRgb b) {
  auto luminance = [](QRgb c) {
    auto channel = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How a text in the area reads: the contrast of its strongest pixel against the area's own
// background (its most frequent colour); 1 where nothing stands out.
inline double TextContrast(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000];
  }
  QRgb background = 0;
  int most = 0;
  for (const auto& [colour, count] : counts) {
    if (count > most) {
      background = colour;
      most = count;
    }
  }
  double best = 1;
  for (const auto& entry : counts) best = std::max(best, Contrast(entry.first, background));
  return best;
}

// A text on the screen and where it stands.
struct TextArea {
  const char* what;
  QRect area;
};

// The texts that read below WCAG AA (4.5:1) against their own background, with their contrast;
// empty when every one reads.
inline std::vector<std::string> UnreadableTexts(const QImage& image,
                                                const std::vector<TextArea>& texts) {
  std::vector<std::string> unreadable;
  for (const TextArea& t : texts) {
    const double contrast = TextContrast(image, t.area);
    if (contrast < 4.5) unreadable.push_back(std::string(t.what) + " " + std::to_string(contrast));
  }
  return unreadable;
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
