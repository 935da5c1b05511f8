// Pictures of IMAGE records and the chart of CHART records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Canvas.h"

namespace engine {

struct EngineContext;

enum class JpegMode { Fast, Accurate };  // the screen, the printer

// Decodes a JPEG file with libjpeg; nothing when the file is no JPEG. A damaged or truncated
// file throws std::runtime_error, and so does a picture of more than kMaxPicturePixels even
// at the smallest decoding scale. Given the size it is drawn at (device pixels), the picture
// is decoded at the smallest of libjpeg's scales (1/8 to 1) that still covers it. CMYK and
// YCCK pictures (Adobe's inverted ones too) come out in RGB.
std::optional<Bitmap> DecodeJpeg(const std::string& cp932Path, JpegMode mode,
                                 int32_t drawnWidth = 0, int32_t drawnHeight = 0);
inline constexpr int64_t kMaxPicturePixels = 40'000'000;

// Bitmap files are decoded by the platform's image library, registered at start-up.
using BitmapLoader = std::function<std::optional<Bitmap>(const std::string& cp932Path)>;

// A chart that draws itself into a rectangle of a canvas. This program supplies none.
class ChartHolder {
 public:
  virtual ~ChartHolder() = default;
  virtual void DrawChart(Canvas& canvas, const Rect& rect) = 0;
  virtual bool SaveChartAsMetafile(const std::string& cp932Path) = 0;
};

inline bool ChartFileOk(const std::string&) {
  return true;
}

// Puts a bitmap on a canvas stretched into the rectangle, copying or ANDing it. Failures
// are logged under name and never passed on.
void PrintDIB(EngineContext& engine, Canvas& canvas, int32_t left, int32_t top,
              const std::string& name, bool useAnd, const Bitmap& bitmap, int32_t right,
              int32_t bottom);

}  // namespace engine
