// DrawPage: one page of a print file, or of a form file, drawn on a canvas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>

#include "engine/Canvas.h"
#include "engine/Colours.h"

namespace engine {

// Rounds to the nearest integer, halves to the even neighbour; device coordinates are
// held within ±2^28.
int32_t Rnd(double value);
// A sum of device values held within the same bounds.
int32_t Saturate(int64_t value);
struct EngineContext;
struct EngineState;

// The size factors of an engine state applied to a device coordinate.
int32_t ScaleV(const EngineState& state, int32_t v);
int32_t ScaleH(const EngineState& state, int32_t h);

// What one page may hold: records past these are passed over (and logged once), since no
// sheet shows more and a hostile file must not take the machine's memory or time.
inline constexpr size_t kMaxPageRecords = 100000;
inline constexpr size_t kMaxPageBytes = 8 << 20;
// FORM records within FORM records, and the sub-form pages one page may draw in all.
inline constexpr int kMaxFormDepth = 8;
inline constexpr int kMaxFormPages = 64;

// Where and how large a page is drawn on its canvas.
struct PagePlacement {
  int32_t dpi = 254;                  // the canvas's pixels per inch
  double scaleX = 1.0, scaleY = 1.0;  // canvas pixels per 0.1 mm at 100 %
  int32_t zoom = 10;                  // in tenths: 10 is 100 %
  bool evenPage = false;              // an even page: shifted by the even-page extra
  int32_t originX = 0, originY = 0;   // the page's top left on the canvas
  bool operator==(const PagePlacement&) const = default;
};

// Draws the page at which the file stands. False when the page ended with its page-end
// record, true when the file ended first (or drawing stopped on a failure before it).
// formPage is the form's page drawn under it by FORM records. Everything the page reads and
// changes is the context's.
bool DrawPage(EngineContext& context, PageKind kind, std::istream& file, Canvas& canvas,
              const PagePlacement& placement, int32_t formPage = 0);

}  // namespace engine
