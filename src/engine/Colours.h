// Colour words and numbers of a record as colour values, with the document's grey
// scale and the pale forms of unprinted form files.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

struct TPVLMDEF;
enum class PageKind { None, DAT, FOM, SUBFORM };

// R + 256 G + 65536 B of a colour field, with the block's colours and grey scale.
int32_t ColorOf(const TPVLMDEF& block, std::string_view field, PageKind kind = PageKind::None);
// The grey of a colour when the block's document is grey-scale; black and white stay.
int32_t GrayOf(const TPVLMDEF& block, int32_t value);
// The platform's system colour 1 to 20 (the desktop, captions, window, buttons...).
int32_t SystemColour(int32_t index);

}  // namespace engine
