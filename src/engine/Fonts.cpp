/*
 * Resolves face names and charsets against the font lists kept in the engine state, and converts
 * point sizes to device font heights.
 */
#include "engine/Fonts.h"

#include <cmath>
#include <vector>

#include "engine/EngineState.h"
#include "engine/PageRenderer.h"
#include "engine/PrintFile.h"
#include "platform/Cp932.h"

namespace engine {
namespace {

// Matching ignores ASCII letter case, so "ocr-b" in a list matches "OCR-B".
bool Holds(const std::vector<std::string>& list, const std::string& face) {
  for (const std::string& f : list) {
    if (platform::SameTextAscii(f, face)) return true;
  }
  return false;
}

}  // namespace


std::string MapFontName(const EngineState& e, const std::string& face) {
  if (face.empty()) return DefaultFace();
  // Only the exact face "OCR-B" is substituted; this comparison is case-sensitive.
  if (face != "OCR-B") return face;
  if (Holds(e.FontListAll, "OCR-B")) return "OCR-B";
  if (Holds(e.FontListAll, "OCRB")) return "OCRB";
  return platform::Sjis("ＭＳ ゴシック");
}

int32_t CharsetOf(const EngineState& e, const std::string& face) {
  if (Holds(e.FontListShiftJis, face)) return 128;
  if (Holds(e.FontListSymbol, face)) return 2;
  if (Holds(e.FontListEastEurope, face)) return 238;
  if (Holds(e.FontListOem, face)) return 255;
  return 0;
}

int32_t PlainFontHeight(int32_t points, int32_t dpi) {
  // 12 points at 96 dpi is 12 * 96 / 72 = 16, returned as -16.
  return -Rnd(static_cast<double>(points) * dpi / 72.0);
}

int32_t RecordFontHeight(int32_t points, int32_t dpi) {
  return PlainFontHeight(points > 0 ? points : 12, dpi);
}

}  // namespace engine
