#include "engine/RunBlock.h"

#include "platform/Cp932.h"

namespace engine {

template <size_t N>
void FixedText<N>::Assign(const std::string& text) {
  if (text.size() < N) {
    value = text;
    return;
  }
  size_t keep = 0;
  while (keep < text.size()) {
    size_t step = platform::IsLeadByte(static_cast<unsigned char>(text[keep])) ? 2 : 1;
    if (keep + step > N - 1) break;
    keep += step;
  }
  value = text.substr(0, keep);
}

template struct FixedText<64>;
template struct FixedText<128>;

TPVLMDEF::TPVLMDEF() {
  PaperName.Assign("A4");
  PageBango.PageBangoFontName = platform::Sjis("ＭＳ 明朝");
}

TPVLMDEF& VlmDef() {
  static TPVLMDEF block;
  return block;
}

}  // namespace engine
