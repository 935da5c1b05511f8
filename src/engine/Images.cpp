/*
 * Decodes JPEG files with libjpeg into opaque 32-bit bitmaps and draws bitmaps onto a canvas.
 * DecodeJpeg sends libjpeg's errors and end-of-data warnings through a longjmp back into itself.
 * There they become a std::runtime_error once the decoder and file are released. It picks the
 * smallest libjpeg scale that covers the drawn size and refuses results above kMaxPicturePixels.
 * PrintDIB checks a bitmap's shape before stretching it onto the canvas, logging a bad one, and
 * does not pass its own failures on.
 */
#include "engine/Images.h"

#include <jpeglib.h>
// jerror.h needs jpeglib.h first.
#include <jerror.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "engine/ErrorLog.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace engine {
namespace {

// The libjpeg manager must be the first member, since info->err points at it and is cast back to
// the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  // Never returns: control resumes at DecodeJpeg's setjmp with the formatted message stored.
  std::longjmp(e->jump, 1);
}

// A file, or its data, that ends before the picture does is a damaged file, not a grey block
// drawn without a word.
void OnJpegMessage(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  // Negative levels are warnings; only these two codes become errors, and every other message is
  // dropped.
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) OnJpegError(info);
}

// One pixel of a CMYK scanline; Adobe's files store the inks inverted.
uint32_t CmykToRgb(const unsigned char* p, bool inverted) {
  auto ink = [&](int i) { return inverted ? 255u - p[i] : uint32_t{p[i]}; };
  // k is the light the black ink leaves: K = 255 with no inversion gives k = 0, so the pixel is
  // black.
  const uint32_t k = 255u - ink(3);
  // C = 255 and M = Y = K = 0 give red 0, green 255, blue 255.
  auto channel = [&](int i) { return (255u - ink(i)) * k / 255u; };
  return 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
}

}  // namespace

std::optional<Bitmap> DecodeJpeg(const std::string& path, JpegMode mode, int32_t drawnWidth,
                                 int32_t drawnHeight) {
  FILE* file = std::fopen(platform::OsPath(path).c_str(), "rb");
  // A file that cannot be opened gives no bitmap instead of an exception.
  if (!file) return std::nullopt;
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = OnJpegError;
  Bitmap bitmap;
  std::vector<unsigned char> row;
  // libjpeg reports errors by a jump: everything with a destructor is made before it, so the
  // throw after the jump frees it.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    throw std::runtime_error(std::string("JPEG: ") + error.message);
  }
  error.mgr.emit_message = OnJpegMessage;
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // Decoded at the size it is drawn at, or as little above it as libjpeg's scales allow: a
  // small file may claim a picture of gigapixels.
  for (unsigned n = 1; n <= 8; ++n) {
    info.scale_num = n;
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    const bool covers = (drawnWidth <= 0 || info.output_width >= unsigned(drawnWidth)) &&
                        (drawnHeight <= 0 || info.output_height >= unsigned(drawnHeight));
    if (covers && (drawnWidth > 0 || drawnHeight > 0)) break;
  }
  // A picture that is too large goes through the same jump, so it shares the cleanup and the
  // exception.
  if (int64_t{info.output_width} * info.output_height > kMaxPicturePixels) {
    std::snprintf(error.message, sizeof error.message, "a picture of %ux%u pixels is too large",
                  info.output_width, info.output_height);
    std::longjmp(error.jump, 1);
  }
  if (mode == JpegMode::Fast) {
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
  } else {
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
  }
  jpeg_start_decompress(&info);
  bitmap.width = static_cast<int32_t>(info.output_width);
  bitmap.height = static_cast<int32_t>(info.output_height);
  bitmap.pixels.resize(static_cast<size_t>(bitmap.width) * bitmap.height);
  const bool inverted = cmyk && info.saw_Adobe_marker;
  row.resize(static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components));
  while (info.output_scanline < info.output_height) {
    unsigned char* rows[1] = {row.data()};
    const int32_t y = static_cast<int32_t>(info.output_scanline);
    // The row index is read before jpeg_read_scanlines advances output_scanline.
    jpeg_read_scanlines(&info, rows, 1);
    uint32_t* out = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width;
    for (int32_t x = 0; x < bitmap.width; ++x) {
      const size_t at = static_cast<size_t>(x) * (cmyk ? 4 : 3);
      out[x] = cmyk ? CmykToRgb(&row[at], inverted)
                    : 0xFF000000u | (uint32_t{row[at]} << 16) | (uint32_t{row[at + 1]} << 8) |
                          row[at + 2];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return bitmap;
}

void PrintDIB(EngineContext& engine, Canvas& canvas, int32_t left, int32_t top,
              const std::string& name, bool useAnd, const Bitmap& bitmap, int32_t right,
              int32_t bottom) {
  try {
    // A bitmap with no area, or whose pixel count does not match its size, is logged and not
    // drawn.
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * bitmap.height) {
      WriteErrorLog(engine,
                    name + platform::Sjis(" ビットマップイメージの取得ができない　GETDIB()"));
      return;
    }
    canvas.StretchBitmap({left, top, right, bottom}, bitmap,
                         useAnd ? CopyMode::And : CopyMode::Copy);
  } catch (const std::bad_alloc&) {
  } catch (const std::exception& e) {
    // Other failures are logged as name:message, and a log that fails is ignored, so PrintDIB does
    // not throw from here; out-of-memory is dropped without a log.
    try {
      WriteErrorLog(engine, name + ":" + e.what());
    } catch (...) {
    }
  }
}

}  // namespace engine
