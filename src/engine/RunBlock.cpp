#include "engine/RunBlock.h"

#include "engine/PrintFile.h"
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

void CopyRunSettings(const TPVLMDEF& from, TPVLMDEF& to) {
  to.Title = from.Title;
  to.PrinterNum = from.PrinterNum;
  to.PaperSize = from.PaperSize;
  to.OutPutPaper = from.OutPutPaper;
  to.PaperName = from.PaperName;
  to.Orientation = from.Orientation;
  to.TopMargin = from.TopMargin;
  to.LeftMargin = from.LeftMargin;
  to.EvenLeftShift = from.EvenLeftShift;
  to.TopCorrect = from.TopCorrect;
  to.LeftCorrect = from.LeftCorrect;
  to.FormTopMargin = from.FormTopMargin;
  to.FormLeftMargin = from.FormLeftMargin;
  to.NetColor1 = from.NetColor1;
  to.NetColor2 = from.NetColor2;
  to.UserColor1 = from.UserColor1;
  to.UserColor2 = from.UserColor2;
  to.PrintFom = from.PrintFom;
  to.PrnDlg = from.PrnDlg;
  to.Zoom = from.Zoom;
  to.ModeSw = from.ModeSw;
  to.PaperLength = from.PaperLength;
  to.PaperWidth = from.PaperWidth;
  to.Scale = from.Scale;
  to.Copie = from.Copie;
  to.PrintQuality = from.PrintQuality;
  to.ColorMode = from.ColorMode;
  to.Duplex = from.Duplex;
  to.Collate = from.Collate;
  to.YResolution = from.YResolution;
}

void ReadHeaderSettings(const std::function<std::string(const char* key)>& value, TPVLMDEF& b) {
  b.PaperSize = ParseIntField(value("*PAPERSIZE="), 9);
  b.OutPutPaper = ParseIntField(value("*OUTPUTPAPER="), 9);
  b.Orientation = ParseIntField(value("*ORIENTATION="), 0);
  b.TopMargin = ParseIntField(value("*TOPMARGIN="), 0);
  b.LeftMargin = ParseIntField(value("*LEFTMARGIN="), 0);
  b.NetColor1 = ParseIntField(value("*NETC1="), 0);
  b.NetColor2 = ParseIntField(value("*NETC2="), 0);
  b.UserColor1 = ParseIntField(value("*USERC1="), 0);
  b.UserColor2 = ParseIntField(value("*USERC2="), 0);
  b.PrintFom = value("*FORMPRINT=") == "TRUE";
}

}  // namespace engine
