// The text records of a page: TEXT and NTEXT (with TAB lines, "DU", backgrounds and
// centring) and UTEXT (characters spread over a width).
#pragma once

#include <cstdint>

#include "engine/Canvas.h"
#include "engine/Colours.h"
#include "engine/PrintFile.h"

namespace engine {

struct EngineContext;
struct EngineState;

// Where the page stands on the canvas: the renderer's transform of a record point, and the
// context the page is drawn in.
struct PageGeometry {
  EngineContext& context;
  Canvas& canvas;
  PageKind kind;
  int32_t dpi;
  double scaleX, scaleY;
  int32_t originX, originY;
  int32_t offsetX, offsetY;
  int32_t formPage = 0;  // whose variables @ records use
  int32_t atLimit = 0;   // the lowest y of a repeated variable, 0.1 mm
};

// Bytes of a record's text that are drawn; a longer text is cut and the cut logged.
inline constexpr size_t kMaxTextBytes = 16384;

// The font height of s points for the TEXT family, with the vertical size factor.
int32_t TextFontHeight(const EngineState& state, int32_t points, int32_t dpi);

// The cursor stands after the keyword.
void DrawTextRecord(const PageGeometry& g, RecordCursor& r);
void DrawUTextRecord(const PageGeometry& g, RecordCursor& r);
void DrawVTextRecord(const PageGeometry& g, RecordCursor& r);
void DrawMemoRecord(const PageGeometry& g, RecordCursor& r);
void DrawMarumojiRecord(const PageGeometry& g, RecordCursor& r);
// "@": a form variable filled with a text.
void DrawVariableRecord(const PageGeometry& g, RecordCursor& r);

// A second rule under n blanks drawn 0.4 mm below (x, y), for "DU".
void DrawSecondUnderline(const EngineState& state, Canvas& canvas, int32_t x, int32_t y,
                         double scaleY, int32_t n);

}  // namespace engine
