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

// True when a DIB's rows are stored from the bottom up (its height is positive).
bool DibIsBottomUp(std::string_view bytes);

// The device-dependent bitmaps of old metafiles (a 10-byte header, then top-down rows of
// the header's byte width): 1 bit a pixel (0 black, 1 white), 24 or 32 bits; nothing for
// other depths, which need the device's palette, and nothing for rows past the bytes given.
std::optional<Bitmap> DecodeDdb(std::string_view bytes);

// The part of a bitmap in a rectangle of its pixels (top row 0), kept inside the bitmap;
// the whole bitmap when the rectangle has no area or covers all of it.
Bitmap CropBitmap(Bitmap bitmap, int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace engine
