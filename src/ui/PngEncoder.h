// Page images as PNG files, encoded for speed: pages are mostly paper white, which zlib's
// fastest level packs without PNG's row filters smaller than the default settings do, in a
// fifth of the time.
#pragma once

#include <QImage>
#include <string>

namespace ui {

// An 8-bit RGB PNG of the image with its resolution; false when it cannot be encoded (out of
// memory), with out left empty.
bool EncodePng(const QImage& image, std::string& out);

}  // namespace ui
