/*
 * Converts UTF-8 text with ICU transliterators, each created on first use and cached per thread,
 * one for each of the two conversions. When a transliterator cannot be made, Transliterate gives
 * back its input unchanged and tries again on the next call.
 */
#include "preview/KanaReading.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace preview {
namespace {

std::string Transliterate(const char* id, const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  thread_local std::unique_ptr<icu::Transliterator> katakana, halfWidth;
  // The id's first letter alone picks the cache slot.
  std::unique_ptr<icu::Transliterator>& slot = id[0] == 'H' ? katakana : halfWidth;
  if (!slot) {
    slot.reset(icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD,
                                                   status));
    if (U_FAILURE(status)) {
      slot.reset();
      return utf8;
    }
  }
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  slot->transliterate(text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string ToKatakana(const std::string& utf8) {
  return Transliterate("Hiragana-Katakana", utf8);
}

std::string ToHalfWidth(const std::string& utf8) {
  return Transliterate("Fullwidth-Halfwidth", utf8);
}

}  // namespace preview
