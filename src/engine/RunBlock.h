// The run parameter block: every setting of the document being shown or printed,
// shared by the report component, the preview and the printing run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr const char* kEngineVersion = "VCL.2.4";

struct TPAGEBANGO {
  bool PageBango = false;
  int32_t PageBangoLeft = 0;
  int32_t PageBangoTop = 0;
  int32_t PageBangoAlignment = 2;  // 0 left, 1 centre, 2 right
  std::string PageBangoFontName;   // "ＭＳ 明朝" (CP932)
  int32_t PageBangoFontSize = 10;
  std::string PageBangoFormat = "(%d/%d)";
  int32_t PageBangoMode = 0;  // 1 page number, 2 page number and total
  bool operator==(const TPAGEBANGO&) const = default;
};

// A fixed text field of the block: at most N - 1 bytes, never cut inside a
// double-byte character.
template <size_t N>
struct FixedText {
  std::string value;
  void Assign(const std::string& text);
  const std::string& str() const { return value; }
  bool empty() const { return value.empty(); }
  bool operator==(const FixedText&) const = default;
};

struct TPVLMDEF {
  TPVLMDEF();
  FixedText<128> FormFile;
  FixedText<128> DataFile;
  FixedText<64> Title;
  FixedText<64> DeviceName;
  FixedText<64> FormName;
  FixedText<64> DocTitle;
  int32_t PrinterNum = -1;
  int32_t PaperSize = 9;
  int32_t OutPutPaper = 0;
  int32_t VRATIO = 1000;
  int32_t HRATIO = 1000;
  FixedText<64> PaperName;
  int32_t Orientation = 0;
  int32_t TopMargin = 0;
  int32_t LeftMargin = 0;
  int32_t EvenLeftShift = 0;
  int32_t TopCorrect = 0;
  int32_t LeftCorrect = 0;
  int32_t FormTopMargin = 0;
  int32_t FormLeftMargin = 0;
  int32_t BinNum = 7;
  int32_t NetColor1 = 0xC0C0C0;
  int32_t NetColor2 = 0xC0C0C0;
  int32_t UserColor1 = 0;
  int32_t UserColor2 = 0;
  int32_t OcrGreen = 0 + 256 * 190 + 65536 * 44;
  int32_t OcrBlue = 31 + 256 * 102 + 65536 * 172;
  int32_t OcrBrown = 77 + 256 * 35 + 65536 * 35;
  int32_t OcrPink = 240 + 256 * 2 + 65536 * 127;
  int32_t OcrOrange = 254 + 256 * 179 + 65536 * 65;
  int32_t OcrViolet = 87 + 256 * 61 + 65536 * 144;
  int32_t OcrPurple = 130 + 256 * 26 + 65536 * 116;
  bool PrintFom = true;
  bool PrnDlg = true;
  int32_t Zoom = 10;
  bool SizeChange = false;
  bool ImageOut = false;
  bool CurrentPage = true;
  bool ModeSw = true;
  int32_t PaperLength = 2970;
  int32_t PaperWidth = 2100;
  int32_t Scale = 100;
  int32_t Copie = 1;
  int32_t PrintQuality = -4;
  int32_t ColorMode = 0;
  int32_t Duplex = 1;
  int32_t Collate = 0;
  int32_t YResolution = 0;
  bool Permit = true;
  bool GrayScale = false;
  int32_t DevFields = 0;
  TPAGEBANGO PageBango;
  bool operator==(const TPVLMDEF&) const = default;
};

// What the preview and the printing run take from another block into the engine's: the
// title, printer, paper, orientation, margins, net and user colours, form printing, print
// dialog, zoom, mode, and the device settings from PaperLength to YResolution.
void CopyRunSettings(const TPVLMDEF& from, TPVLMDEF& to);
// What a printing run takes from another block it prints: the run settings, the OCR colours
// and the page numbers.
void CopyPrintedSettings(const TPVLMDEF& from, TPVLMDEF& to);
// What the preview takes from another block it shows: its files, the run settings and
// whether it may be printed.
void CopyShownSettings(const TPVLMDEF& from, TPVLMDEF& to);

// The settings a print file's header carries: paper and output paper (9 when absent),
// orientation, margins, the net and user colours (0) and whether the form prints.
// value gives the header value of a key such as header::kPaperSize.
void ReadHeaderSettings(const std::function<std::string(std::string_view key)>& value,
                        TPVLMDEF& block);
// Copies the settings a print file's header carries (a load replaces them; a cancelled
// load puts them back).
void CopyHeaderSettings(const TPVLMDEF& from, TPVLMDEF& to);

}  // namespace engine
