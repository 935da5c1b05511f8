// Device-independent bitmaps as metafiles carry them (a BITMAPINFOHEADER, its colour table and
// the pixel rows), for the bitmap records of the metafile player.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/Canvas.h"

namespace engine {

// Uncompressed bitmaps of 1, 4, 8, 24 or 32 bits a pixel; nothing for anything else, for a
// bitmap whose rows run past the bytes given, or for one over kMaxPicturePixels.
std::optional<Bitmap> DecodeDib(std::string_view bytes);

}  // namespace engine
