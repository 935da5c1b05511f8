/*
 * Turns a record's colour field into a packed R + 256 G + 65536 B value. ColorOf first pales FOM
 * and SUBFORM pages when the block does not print forms. Otherwise it lets ClassifyColour pick the
 * field's kind and resolves it from the palette, the system table here, a literal number, black,
 * or one of the block's named colour settings. Every resolved value then passes through GrayOf, so
 * the block's grey-scale switch applies to all of them in one place.
 */
#include "engine/Colours.h"

#include <cmath>

#include "engine/PrintFile.h"
#include "engine/RunBlock.h"

namespace engine {

namespace {
// Red is the lowest byte: Rgb(0, 120, 215) is 0 + 30720 + 14090240 = 14120960.
constexpr int32_t Rgb(int r, int g, int b) {
  return r + 256 * g + 65536 * b;
}
}  // namespace

int32_t SystemColour(int32_t index) {
  // Entry 0 is only a placeholder, so the table can be indexed by the 1-based system colour number
  // directly.
  static const int32_t kColours[21] = {0,
                                       Rgb(0, 0, 0),
                                       Rgb(153, 180, 209),
                                       Rgb(191, 205, 219),
                                       Rgb(240, 240, 240),
                                       Rgb(255, 255, 255),
                                       Rgb(100, 100, 100),
                                       Rgb(0, 0, 0),
                                       Rgb(0, 0, 0),
                                       Rgb(0, 0, 0),
                                       Rgb(180, 180, 180),
                                       Rgb(244, 247, 252),
                                       Rgb(171, 171, 171),
                                       Rgb(0, 120, 215),
                                       Rgb(255, 255, 255),
                                       Rgb(240, 240, 240),
                                       Rgb(160, 160, 160),
                                       Rgb(109, 109, 109),
                                       Rgb(0, 0, 0),
                                       Rgb(0, 0, 0),
                                       Rgb(255, 255, 255)};
  // Indexes outside 1 to 20, including 0 and negatives, give black instead of reading outside the
  // table.
  return index >= 1 && index <= 20 ? kColours[index] : 0;
}

int32_t GrayOf(const TPVLMDEF& block, int32_t value) {
  // Black and white are returned untouched, as is every colour when the block is not grey-scale.
  if (!block.GrayScale || value == 0 || value == 0xFFFFFF) return value;
  const int r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
  // The weights sum to 1, so c stays within 0 to 255; pure red (255, 0, 0) gives 76.245, rounded
  // to 76, so Rgb(76, 76, 76).
  const int c = static_cast<int>(std::nearbyint(0.299 * r + 0.587 * g + 0.114 * b));
  return Rgb(c, c, c);
}

int32_t ColorOf(const TPVLMDEF& b, std::string_view field, PageKind kind) {
  // Unprinted form pages get this light grey whatever the field says, and it returns before
  // GrayOf.
  if ((kind == PageKind::FOM || kind == PageKind::SUBFORM) && !b.PrintFom) {
    return Rgb(230, 230, 230);
  }
  ColourField c = ClassifyColour(field);
  int32_t value = 0;
  switch (c.kind) {
    case ColourField::Palette:
      value = PaletteColour(c.number);
      break;
    case ColourField::System:
      value = SystemColour(c.number);
      break;
    // A literal number is taken as an already packed colour.
    case ColourField::Value:
      value = c.number;
      break;
    case ColourField::Black:
      value = 0;
      break;
    case ColourField::Setting:
      switch (c.setting) {
        case ColourSetting::Netc1:
          value = b.NetColor1;
          break;
        case ColourSetting::Netc2:
          value = b.NetColor2;
          break;
        case ColourSetting::User1:
          value = b.UserColor1;
          break;
        case ColourSetting::User2:
          value = b.UserColor2;
          break;
        case ColourSetting::OcrGreen:
          value = b.OcrGreen;
          break;
        case ColourSetting::OcrBlue:
          value = b.OcrBlue;
          break;
        case ColourSetting::OcrBrown:
          value = b.OcrBrown;
          break;
        case ColourSetting::OcrPink:
          value = b.OcrPink;
          break;
        case ColourSetting::OcrOrange:
          value = b.OcrOrange;
          break;
        case ColourSetting::OcrViolet:
          value = b.OcrViolet;
          break;
        case ColourSetting::OcrPurple:
          value = b.OcrPurple;
          break;
        // A setting that names nothing gives black.
        case ColourSetting::None:
          value = 0;
          break;
      }
      break;
  }
  return GrayOf(b, value);
}

}  // namespace engine
