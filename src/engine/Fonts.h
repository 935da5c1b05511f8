// Face names as the renderer resolves them against the installed font lists.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct EngineState;

// An empty face is "ＭＳ 明朝"; "OCR-B" becomes the first of "OCR-B", "OCRB" in
// FontListAll, else "ＭＳ ゴシック"; any other face stays.
std::string MapFontName(const EngineState& state, const std::string& face);

// 128, 2, 238 or 255 for the first font list (Shift-JIS, symbol, Central European, OEM)
// that holds the face, ignoring letter case; 0 when none does.
int32_t CharsetOf(const EngineState& state, const std::string& face);

// The height of a font of s points on a dpi device, negative (a character height).
int32_t PlainFontHeight(int32_t points, int32_t dpi);
// The same for records that always set their font (MEMO, MARUMOJI, SLINE): a size of 0 or less
// is a font of height 0, which the platform the format comes from draws at its default size,
// 12 points here, never one pixel.
int32_t RecordFontHeight(int32_t points, int32_t dpi);

}  // namespace engine
