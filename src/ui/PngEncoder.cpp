/*
 * Encodes an image as an RGB PNG into a string in memory. EncodePng brings the image to 32-bit RGB
 * and creates libpng's write structs. WriteRows then sets the header, resolution and compression,
 * and writes each row through Append into the string. A libpng error jumps back to WriteRows, and
 * EncodePng then frees the structs and empties the output.
 */
#include "ui/PngEncoder.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace ui {
namespace {

void Append(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    out->append(reinterpret_cast<const char*>(data), size);
  } catch (...) {
    appended = false;
  }
  // png_error long-jumps, so it is called only after the catch block has ended.
  if (!appended) png_error(png, "out of memory");
}

// Output goes straight into a string, so there is nothing to flush.
void Flush(png_structp) {}

// libpng reports errors by a long jump back here: nothing in this frame needs destroying.
bool WriteRows(png_structp png, png_infop info, const QImage& image, std::string* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, Append, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
               static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Qt keeps resolution per metre: 150 dpi is about 5906 dots per metre.
  png_set_pHYs(png, info, static_cast<png_uint_32>(image.dotsPerMeterX()),
               static_cast<png_uint_32>(image.dotsPerMeterY()), PNG_RESOLUTION_METER);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  // Format_RGB32 holds 0xffRRGGBB words: the bytes B, G, R, 0xff on a little-endian machine.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
  png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
  for (int y = 0; y < image.height(); ++y) {
    png_write_row(png, image.constScanLine(y));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool EncodePng(const QImage& source, std::string& out) {
  out.clear();
  const QImage image = source.format() == QImage::Format_RGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  const bool written = info && WriteRows(png, info, image, &out);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // A failed write can leave a partial stream behind.
  if (!written) out.clear();
  return written;
}

}  // namespace ui
