#include "report/Vellomar.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "engine/PageNumberFormat.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "platform/TempFile.h"
#include "report/ShowPreview.h"

namespace report {

using platform::Sjis;

namespace {
TVellomarHost& Host() {
  static TVellomarHost host;
  return host;
}

std::string Hex6(int32_t colour) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%6.6X", static_cast<unsigned>(colour));
  return buffer;
}
}  // namespace

void SetVellomarHost(TVellomarHost host) {
  Host() = std::move(host);
}
const TVellomarHost& VellomarHost() {
  return Host();
}

TVellomar::TVellomar() : PageBangoFontName(Sjis("ＭＳ 明朝")) {
  SetOcrFontName("");
  PrinterNum = Host().currentPrinterIndex();
  // The constructor's 0 for PrintQuality and Duplex is refused by their rules: both stay 0.
  SetPrintQuality(0);
  SetDuplex(0);
}

TVellomar::~TVellomar() = default;

void TVellomar::SetOcrFontName(const std::string& face) {
  const auto& installed = Host().isFontInstalled;
  if (!face.empty()) {
    if (installed(face)) ocrFontName_ = face;
    return;
  }
  if (installed("OCR-B")) {
    ocrFontName_ = "OCR-B";
  } else if (installed("OCRB")) {
    ocrFontName_ = "OCRB";
  } else {
    ocrFontName_ = Sjis("ＭＳ ゴシック");
  }
}

void TVellomar::SetCopie(int32_t v) {
  if (v >= 1 && v <= 99) copie_ = v;
}
void TVellomar::SetZoom(int32_t v) {
  if (v >= 5 && v <= 20) zoom_ = v;
}
void TVellomar::SetScale(int32_t v) {
  if (v >= 50 && v <= 150) scale_ = v;
}
void TVellomar::SetPrintQuality(int32_t v) {
  if (v >= -4 && v <= -1) printQuality_ = v;
}
void TVellomar::SetColorMode(int32_t v) {
  colorMode_ = (v >= 0 && v <= 2) ? v : 0;
}
void TVellomar::SetDuplex(int32_t v) {
  if (v >= 1 && v <= 3) duplex_ = v;
}
void TVellomar::SetCollate(int32_t v) {
  if (v == 0 || v == 1) collate_ = v;
}
void TVellomar::SetVRATIO(int32_t v) {
  vratio_ = (v >= 750 && v <= 1100) ? v : 1000;
}
void TVellomar::SetHRATIO(int32_t v) {
  hratio_ = (v >= 750 && v <= 1100) ? v : 1000;
}

int CountPageBangoMarkers(const std::string& format) {
  std::string upper = platform::UpperAscii(format);
  int count = 0;
  for (size_t pos = upper.find("%D"); pos != std::string::npos; pos = upper.find("%D")) {
    upper.erase(pos, 2);
    ++count;
  }
  return count;
}

void TVellomar::SetPageBangoFormat(const std::string& format) {
  int markers = CountPageBangoMarkers(format);
  std::string trial;
  bool ok = (markers == 1 && engine::FormatIntegers(format, {1}, trial)) ||
            (markers == 2 && engine::FormatIntegers(format, {1, 2}, trial));
  if (ok) {
    pageBangoFormat_ = format;
    pageBangoMode_ = markers;
  } else {
    pageBangoFormat_ = "(%d/%d)";
    pageBangoMode_ = 2;
    PageBango = false;
  }
}

TPageBangoAlignment TVellomar::PageBangoAlignment() const {
  return pageBangoAlignment_ == 0   ? TPageBangoAlignment::Left
         : pageBangoAlignment_ == 1 ? TPageBangoAlignment::Center
                                    : TPageBangoAlignment::Right;
}

void TVellomar::SetPageBangoAlignment(TPageBangoAlignment a) {
  switch (a) {
    case TPageBangoAlignment::Left:
      pageBangoAlignment_ = 0;
      break;
    case TPageBangoAlignment::Center:
      pageBangoAlignment_ = 1;
      break;
    case TPageBangoAlignment::Right:
      pageBangoAlignment_ = 2;
      break;
  }
}

std::string TVellomar::MakeTempFileName(const std::string& folder) {
  return platform::UniqueTempFileName(folder, "~");
}

void TVellomar::BeginDoc(bool useTempName) {
  if (useTempName) {
    DataFile = MakeTempFileName(platform::ExtractFolder(DataFile));
    FileSystemName.clear();
  }
  if (printFile_.is_open()) printFile_.close();
  printFile_.clear();
  printFile_.open(FileSystemName.empty() ? platform::OsPath(DataFile) : FileSystemName,
                  std::ios::binary | std::ios::trunc);
  if (!printFile_) {
    throw std::runtime_error(Sjis("印刷ファイル ") + DataFile + Sjis(" を作成できません。"));
  }
  headerWritten_ = false;
  WriteHeader();
}

void TVellomar::WriteLine(const std::string& line) {
  if (!printFile_.is_open()) {
    throw std::runtime_error(Sjis("印刷ファイルが開かれていません。"));
  }
  // Text from the databases or a file name may hold line breaks: a record is one line.
  printFile_ << OneLine(line) << "\r\n";
  if (!printFile_) {
    throw std::runtime_error(Sjis("印刷ファイル ") + DataFile + Sjis(" に書き込めません。"));
  }
}

void TVellomar::WriteHeader() {
  if (headerWritten_) return;
  headerWritten_ = true;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y/%m/%d", &local);
  WriteLine("*VELLOMAR*" + std::string(60, '*'));
  WriteLine("*[SETTING]");
  WriteLine("*PATH=" + platform::ExtractFolder(DataFile));
  WriteLine(std::string("*VERSION=") + engine::kEngineVersion);
  WriteLine(std::string("*DATE=") + date);
  WriteLine("*TITLE=" + Title);
  WriteLine("*FORMFILE=" + FormFile);
  WriteLine("*PAPERSIZE=" + std::to_string(PaperSize));
  WriteLine("*OUTPUTPAPER=" + std::to_string(OutPutPaper));
  WriteLine("*ORIENTATION=" + std::to_string(Orientation));
  WriteLine("*TOPMARGIN=" + std::to_string(TopMargin));
  WriteLine("*LEFTMARGIN=" + std::to_string(LeftMargin));
  WriteLine("*FORMTOPMARGIN=" + std::to_string(FormTopMargin));
  WriteLine("*FORMLEFTMARGIN=" + std::to_string(FormLeftMargin));
  WriteLine("*NETC1=" + Hex6(NetColor1));
  WriteLine("*NETC2=" + Hex6(NetColor2));
  WriteLine("*USERC1=" + Hex6(UserColor1));
  WriteLine("*USERC2=" + Hex6(UserColor2));
  WriteLine(std::string("*FORMPRINT=") + (PrintFom ? "TRUE" : "FALSE"));
  WriteLine("*COPIES=" + std::to_string(copie_));
  WriteLine(std::string(61, '*') + "VELLOMAR*");
}

void TVellomar::EndDoc() {
  if (!printFile_.is_open()) {
    throw std::runtime_error(Sjis("印刷ファイルが開かれていません。"));
  }
  printFile_.close();
  headerWritten_ = false;
  if (printFile_.fail()) {
    throw std::runtime_error(Sjis("印刷ファイル ") + DataFile + Sjis(" に書き込めません。"));
  }
}

bool TVellomar::Execute() {
  engine::TPVLMDEF& b = PrepareRunBlock();
  bool result = ShowPreview(b);

  if (DelFile) {
    std::error_code ec;
    std::filesystem::remove(platform::OsPath(DataFile), ec);
    std::filesystem::remove(platform::OsPath(platform::JoinPath(
                                platform::ExtractFolder(b.DataFile.str()), "CHART.WMF")),
                            ec);
  }
  PrinterNum = b.PrinterNum = Host().currentPrinterIndex();
  copie_ = b.Copie = Host().currentCopies();
  PageBango = false;
  return result;
}

engine::TPVLMDEF& TVellomar::PrepareRunBlock() {
  engine::TPVLMDEF& b = engine::VlmDef();
  b.FormFile.Assign(FormFile);
  b.DataFile.Assign(DataFile);
  b.Title.Assign(Title);
  b.PaperName.Assign(PaperName);
  if (!DocTitle.empty()) {
    b.DocTitle.Assign(DocTitle);
  } else if (!Title.empty()) {
    b.DocTitle.Assign(Title);
  } else {
    b.DocTitle.Assign(std::string("VELLOMAR-") + engine::kEngineVersion);
  }
  b.OcrGreen = OcrGreen;
  b.OcrBlue = OcrBlue;
  // The component pairs these properties with the words as the run expects them.
  b.OcrPink = OcrBrown;
  b.OcrBrown = OcrOrange;
  b.OcrOrange = OcrPink;
  b.Orientation = Orientation;
  b.PaperSize = PaperSize;
  b.OutPutPaper = OutPutPaper;
  b.LeftMargin = LeftMargin;
  b.TopMargin = TopMargin;
  b.EvenLeftShift = EvenLeftMargin != 0 ? EvenLeftMargin - LeftMargin : 0;
  b.LeftCorrect = LeftCorrect;
  b.TopCorrect = TopCorrect;
  b.FormLeftMargin = FormLeftMargin;
  b.FormTopMargin = FormTopMargin;
  b.PrintFom = PrintFom;
  b.PrnDlg = PrnDlg;
  b.Copie = copie_;
  b.PrinterNum = PrinterNum;
  b.NetColor1 = NetColor1;
  b.NetColor2 = NetColor2;
  b.UserColor1 = UserColor1;
  b.UserColor2 = UserColor2;
  b.Zoom = zoom_;
  b.SizeChange = SizeChange;
  b.PaperLength = PaperLength;
  b.PaperWidth = PaperWidth;
  b.Scale = scale_;
  b.PrintQuality = printQuality_;
  b.ColorMode = colorMode_;
  b.Duplex = duplex_;
  b.Collate = collate_;
  b.VRATIO = vratio_;
  b.HRATIO = hratio_;
  b.ModeSw = ModeSw;
  b.Permit = Permit;
  b.CurrentPage = CurrentPage;
  b.ImageOut = ImageOut;
  b.GrayScale = GrayScale;
  b.PageBango.PageBango = PageBango;
  b.PageBango.PageBangoLeft = PageBangoLeft;
  b.PageBango.PageBangoTop = PageBangoTop;
  b.PageBango.PageBangoAlignment = pageBangoAlignment_;
  b.PageBango.PageBangoFontName = PageBangoFontName;
  b.PageBango.PageBangoFontSize = PageBangoFontSize;
  b.PageBango.PageBangoFormat = pageBangoFormat_;
  b.PageBango.PageBangoMode = pageBangoMode_;

  return b;
}

}  // namespace report
