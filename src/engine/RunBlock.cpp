/*
 * Gives the run parameter block its byte-limited text assignment and its default paper name and
 * page-number font, and copies chosen groups of fields between blocks. Each group is a tuple of
 * pointers to members applied by one fold expression, so a group changes by editing its list.
 * CopyPrintedSettings and CopyShownSettings build on CopyRunSettings. Header settings are read
 * through a key lookup the caller supplies and a table that pairs each key with its field and
 * fallback value.
 */
#include "engine/RunBlock.h"
#include "engine/EngineContext.h"

#include <tuple>

#include "engine/PrintFile.h"
#include "platform/Cp932.h"

namespace engine {

template <size_t N>
void FixedText<N>::Assign(const std::string& text) {
  // A text shorter than N bytes already keeps within the N - 1 limit and is stored whole.
  if (text.size() < N) {
    value = text;
    return;
  }
  // Walks whole characters, a lead byte counting two, and stops before one that would pass N - 1
  // bytes. With N = 64 and a lead byte at offset 62, that character would end at 64, so keep stays
  // at 62.
  size_t keep = 0;
  while (keep < text.size()) {
    size_t step = platform::IsLeadByte(static_cast<unsigned char>(text[keep])) ? 2 : 1;
    if (keep + step > N - 1) break;
    keep += step;
  }
  value = text.substr(0, keep);
}

// Explicit instantiations for the two field widths the block uses, because Assign is defined only
// in this file.
template struct FixedText<64>;
template struct FixedText<128>;

TPVLMDEF::TPVLMDEF() {
  PaperName.Assign("A4");
  PageBango.PageBangoFontName = platform::Sjis("ＭＳ 明朝");
}

namespace {

// What CopyRunSettings takes over, field by field.
constexpr auto kRunSettings = std::make_tuple(
    &TPVLMDEF::Title, &TPVLMDEF::PrinterNum, &TPVLMDEF::PaperSize, &TPVLMDEF::OutPutPaper,
    &TPVLMDEF::PaperName, &TPVLMDEF::Orientation, &TPVLMDEF::TopMargin, &TPVLMDEF::LeftMargin,
    &TPVLMDEF::EvenLeftShift, &TPVLMDEF::TopCorrect, &TPVLMDEF::LeftCorrect,
    &TPVLMDEF::FormTopMargin, &TPVLMDEF::FormLeftMargin, &TPVLMDEF::NetColor1, &TPVLMDEF::NetColor2,
    &TPVLMDEF::UserColor1, &TPVLMDEF::UserColor2, &TPVLMDEF::PrintFom, &TPVLMDEF::PrnDlg,
    &TPVLMDEF::Zoom, &TPVLMDEF::ModeSw, &TPVLMDEF::PaperLength, &TPVLMDEF::PaperWidth,
    &TPVLMDEF::Scale, &TPVLMDEF::Copie, &TPVLMDEF::PrintQuality, &TPVLMDEF::ColorMode,
    &TPVLMDEF::Duplex, &TPVLMDEF::Collate, &TPVLMDEF::YResolution);

// The numeric settings of the header: key, field, value when the key is absent or unreadable.
struct HeaderNumber {
  std::string_view key;
  // Pointer to the int32_t member of TPVLMDEF that this key fills.
  int32_t TPVLMDEF::*field;
  int32_t absent;
};
constexpr HeaderNumber kHeaderNumbers[] = {
    {header::kPaperSize, &TPVLMDEF::PaperSize, 9},
    {header::kOutputPaper, &TPVLMDEF::OutPutPaper, 9},
    {header::kOrientation, &TPVLMDEF::Orientation, 0},
    {header::kTopMargin, &TPVLMDEF::TopMargin, 0},
    {header::kLeftMargin, &TPVLMDEF::LeftMargin, 0},
    {header::kNetColor1, &TPVLMDEF::NetColor1, 0},
    {header::kNetColor2, &TPVLMDEF::NetColor2, 0},
    {header::kUserColor1, &TPVLMDEF::UserColor1, 0},
    {header::kUserColor2, &TPVLMDEF::UserColor2, 0},
};

template <class Fields>
void CopyFields(const Fields& fields, const TPVLMDEF& from, TPVLMDEF& to) {
  // Performs to.*field = from.*field for each member pointer in the tuple, from left to right.
  std::apply([&](auto... field) { ((to.*field = from.*field), ...); }, fields);
}

}  // namespace

void CopyRunSettings(const TPVLMDEF& from, TPVLMDEF& to) {
  CopyFields(kRunSettings, from, to);
}

void CopyPrintedSettings(const TPVLMDEF& from, TPVLMDEF& to) {
  CopyRunSettings(from, to);
  CopyFields(std::make_tuple(&TPVLMDEF::OcrGreen, &TPVLMDEF::OcrBlue, &TPVLMDEF::OcrBrown,
                             &TPVLMDEF::OcrPink, &TPVLMDEF::OcrOrange, &TPVLMDEF::PageBango),
             from, to);
}

void CopyShownSettings(const TPVLMDEF& from, TPVLMDEF& to) {
  // A shown block gives its files and Permit but not the OCR colours or page numbers that a
  // printed block gives.
  CopyFields(std::make_tuple(&TPVLMDEF::FormFile, &TPVLMDEF::DataFile), from, to);
  CopyRunSettings(from, to);
  to.Permit = from.Permit;
}

void ReadHeaderSettings(const std::function<std::string(std::string_view key)>& value,
                        TPVLMDEF& b) {
  // Each numeric key falls back to its table value; a missing paper size, for example, gives 9.
  for (const HeaderNumber& n : kHeaderNumbers) b.*n.field = ParseIntField(value(n.key), n.absent);
  // Form printing is on only when the value is exactly "TRUE"; any other text, lower case
  // included, turns it off.
  b.PrintFom = value(header::kFormPrint) == "TRUE";
}

void CopyHeaderSettings(const TPVLMDEF& from, TPVLMDEF& to) {
  // Copies exactly the fields ReadHeaderSettings sets, so a saved copy can restore them.
  for (const HeaderNumber& n : kHeaderNumbers) to.*n.field = from.*n.field;
  to.PrintFom = from.PrintFom;
}

}  // namespace engine
