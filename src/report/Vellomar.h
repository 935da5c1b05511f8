// TVellomar: the report component through which the program composes a report into
// a print file and hands it to the preview.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "engine/EngineContext.h"
#include "engine/RunBlock.h"

namespace report {

enum class TPageBangoAlignment { Left, Center, Right };

// What the component asks of the installation: installed font families (CP932 names,
// mapped faces included) and the printer object's current printer and copies.
struct TVellomarHost {
  std::function<bool(const std::string& face)> isFontInstalled = [](const std::string&) {
    return false;
  };
  std::function<int32_t()> currentPrinterIndex = [] { return -1; };
  std::function<int32_t()> currentCopies = [] { return 1; };
};

class TVellomar {
 public:
  // Over the installation the program describes; the default knows no fonts and no printer.
  explicit TVellomar(TVellomarHost host = {});
  ~TVellomar();
  TVellomar(const TVellomar&) = delete;
  TVellomar& operator=(const TVellomar&) = delete;

  // Properties without an assignment rule (CP932 texts).
  std::string DataFile;
  // When set, the file BeginDoc writes, as the file system's bytes: a name DataFile's CP932
  // cannot spell (DataFile still gives "*PATH="). A temporary name clears it.
  std::string FileSystemName;
  std::string FormFile;
  std::string Title;
  std::string DocTitle;
  int32_t OcrGreen = 0x2CBE00;
  int32_t OcrBlue = 0xAC661F;
  int32_t OcrBrown = 0x7F02F0;
  int32_t OcrOrange = 0x23234D;
  int32_t OcrPink = 0x41B3FE;
  int32_t OcrViolet = 0x903D57;
  int32_t OcrPurple = 0x741A82;
  int32_t Orientation = 0;
  int32_t PaperSize = 9;
  int32_t OutPutPaper = 0;
  std::string PaperName = "A4";
  int32_t LeftMargin = 0;
  int32_t TopMargin = 0;
  int32_t EvenLeftMargin = 0;
  int32_t LeftCorrect = 0;
  int32_t TopCorrect = 0;
  int32_t FormLeftMargin = 0;
  int32_t FormTopMargin = 0;
  int32_t PageNo = 1;
  bool PrintFom = true;
  bool PrnDlg = true;
  int32_t PrinterNum = -1;
  int32_t BinNum = 0;
  int32_t NetColor1 = 0xC0C0C0;
  int32_t NetColor2 = 0xC0C0C0;
  int32_t UserColor1 = 0;
  int32_t UserColor2 = 0;
  bool SizeChange = false;
  int32_t PaperLength = 2970;
  int32_t PaperWidth = 2100;
  bool ModeSw = false;
  bool Permit = true;
  int32_t PosCenter = 0;
  bool CurrentPage = true;
  bool ImageOut = false;
  int32_t LineMaxCount = 0;
  bool DelFile = true;
  int32_t BlankPage = 0;
  bool GrayScale = false;
  bool PageBango = false;
  int32_t PageBangoLeft = 0;
  int32_t PageBangoTop = 0;
  std::string PageBangoFontName;
  int32_t PageBangoFontSize = 10;

  // Properties with an assignment rule.
  const std::string& OcrFontName() const { return ocrFontName_; }
  void SetOcrFontName(const std::string& face);
  int32_t Copie() const { return copie_; }
  void SetCopie(int32_t v);  // 1..99
  int32_t Zoom() const { return zoom_; }
  void SetZoom(int32_t v);  // 5..20
  int32_t Scale() const { return scale_; }
  void SetScale(int32_t v);  // 50..150
  int32_t PrintQuality() const { return printQuality_; }
  void SetPrintQuality(int32_t v);  // -4..-1
  int32_t ColorMode() const { return colorMode_; }
  void SetColorMode(int32_t v);  // 0..2, else 0
  int32_t Duplex() const { return duplex_; }
  void SetDuplex(int32_t v);  // 1..3
  int32_t Collate() const { return collate_; }
  void SetCollate(int32_t v);  // 0..1
  int32_t VRATIO() const { return vratio_; }
  void SetVRATIO(int32_t v);  // 750..1100, else 1000
  int32_t HRATIO() const { return hratio_; }
  void SetHRATIO(int32_t v);  // 750..1100, else 1000
  const std::string& PageBangoFormat() const { return pageBangoFormat_; }
  void SetPageBangoFormat(const std::string& format);
  int32_t PageBangoMode() const { return pageBangoMode_; }
  TPageBangoAlignment PageBangoAlignment() const;
  void SetPageBangoAlignment(TPageBangoAlignment a);

  // Document operations.
  void BeginDoc(bool useTempName);
  void WriteHeader();
  void EndDoc();
  // The context's run block filled from the properties, as Execute hands it on.
  engine::TPVLMDEF& PrepareRunBlock(engine::EngineContext& context);
  // Shows the document in the context's preview.
  bool Execute(engine::EngineContext& context);
  static std::string MakeTempFileName(const std::string& folder);
  bool DocumentOpen() const { return printFile_.is_open(); }

  // Drawing operations: each writes its record at once.
  void NewPage();
  void PrintText(int32_t X, int32_t Y, const std::string& Text, const std::string& FontName,
                 int32_t FontSize, const std::string& FontStyle, const std::string& Color,
                 const std::string& Background, const std::string& Align, int32_t Width);
  void PrintLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t LineWidth,
                 int32_t PenStyle, const std::string& Color, bool Fine);
  void PrintBox(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t LineWidth, int32_t PenStyle,
                const std::string& LineColor, const std::string& FillColor, int32_t FillStyle);

 private:
  void WriteLine(const std::string& line);

  TVellomarHost host_;
  std::ofstream printFile_;
  bool headerWritten_ = false;
  std::string ocrFontName_;
  int32_t copie_ = 1;
  int32_t zoom_ = 10;
  int32_t scale_ = 100;
  int32_t printQuality_ = 0;
  int32_t colorMode_ = 0;
  int32_t duplex_ = 0;
  int32_t collate_ = 0;
  int32_t vratio_ = 1000;
  int32_t hratio_ = 1000;
  std::string pageBangoFormat_ = "(%d/%d)";
  int32_t pageBangoMode_ = 2;
  int32_t pageBangoAlignment_ = 2;
};

// The text helpers of the drawing operations, on CP932 bytes.
std::string EscapeSemicolons(const std::string& text);
// Every CR and LF as a blank: no text may end a record or start another one.
std::string OneLine(const std::string& text);
std::string SpaceString(int n);
bool IsLeadByte(unsigned char c);
bool IsLeadByteAt(const std::string& text, size_t position);  // 0-based
std::string FitLeft(const std::string& text, int width);
std::string FitRight(const std::string& text, int width);
std::string BackgroundCode(const std::string& background);

// The number of "%D" markers in the upper-cased format.
int CountPageBangoMarkers(const std::string& format);

}  // namespace report
