/*
 * Writes a print file and starts its preview. BeginDoc opens the file and writes the settings
 * header, each drawing call appends one record line, and EndDoc closes the file. Execute copies
 * the component's properties into the context's block, opens the preview, then takes printer and
 * copies back from the host. Setters either refuse or reset out-of-range values, and every write
 * goes through WriteLine, which throws when the file is not open or a write fails.
 */
#include "report/Vellomar.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "engine/PageNumberFormat.h"
#include "engine/PrintFile.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "platform/TempFile.h"
#include "report/PreviewEntry.h"

namespace report {

using platform::Sjis;

namespace {
// Writes "$" and at least six upper-case hex digits: 255 gives "$0000FF", and a negative colour,
// cast to unsigned, gives eight digits.
std::string Hex6(int32_t colour) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%6.6X", static_cast<unsigned>(colour));
  return buffer;
}
}  // namespace

TVellomar::TVellomar(TVellomarHost host)
    : PageBangoFontName(Sjis("ＭＳ 明朝")), host_(std::move(host)) {
  // An empty face picks the default OCR font.
  SetOcrFontName("");
  PrinterNum = host_.currentPrinterIndex();
  // The constructor's 0 for PrintQuality and Duplex is refused by their rules: both stay 0.
  SetPrintQuality(0);
  SetDuplex(0);
}

TVellomar::~TVellomar() = default;

// A named face is taken only when installed; otherwise the previous one stays. An empty name tries
// OCR-B, then OCRB, then falls back to a Gothic font.
void TVellomar::SetOcrFontName(const std::string& face) {
  const auto& installed = host_.isFontInstalled;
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

// This setter and the others like it refuse out-of-range values and keep the previous one, so
// SetCopie(0) leaves the copies as they were.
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
  // Colour mode and the two ratios instead reset out-of-range values: SetColorMode(5) gives 0, and
  // SetVRATIO(1200) gives 1000.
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

// Counts "%d" markers in either case, erasing each one as it is found: "(%d/%D)" gives 2.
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
  // A format is kept only when it has one or two markers and the engine can format trial numbers
  // with it. Otherwise the default "(%d/%d)" in mode 2 is set and page numbering is turned off.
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
  // Stored as 0, 1 or 2; any other stored value reads as Right.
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
  // A fresh name in the data file's folder replaces DataFile, and FileSystemName is cleared so
  // that the fresh name is the one opened.
  if (useTempName) {
    DataFile = MakeTempFileName(platform::ExtractFolder(DataFile));
    FileSystemName.clear();
  }
  if (printFile_.is_open()) printFile_.close();
  // Clearing the stream's state keeps an earlier file's failure from failing this one. When
  // FileSystemName is set, it is opened instead of DataFile.
  printFile_.clear();
  printFile_.open(FileSystemName.empty() ? platform::OsPath(DataFile) : FileSystemName,
                  std::ios::binary | std::ios::trunc);
  if (!printFile_) {
    throw std::runtime_error(Sjis("印刷ファイル ") + DataFile + Sjis(" を作成できません。"));
  }
  // The header is written once per file, right after opening.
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
  // The settings sit between two 70-character asterisk lines. The date is local, as yyyy/mm/dd,
  // and colours are written through Hex6.
  WriteLine("*VELLOMAR*" + std::string(60, '*'));
  WriteLine("*[SETTING]");
  using namespace engine::header;
  auto key = [](std::string_view k) { return std::string(k); };
  WriteLine(key(kPath) + platform::ExtractFolder(DataFile));
  WriteLine(key(kVersion) + engine::kEngineVersion);
  WriteLine(key(kDate) + date);
  WriteLine(key(kTitle) + Title);
  WriteLine(key(kFormFile) + FormFile);
  WriteLine(key(kPaperSize) + std::to_string(PaperSize));
  WriteLine(key(kOutputPaper) + std::to_string(OutPutPaper));
  WriteLine(key(kOrientation) + std::to_string(Orientation));
  WriteLine(key(kTopMargin) + std::to_string(TopMargin));
  WriteLine(key(kLeftMargin) + std::to_string(LeftMargin));
  WriteLine(key(kFormTopMargin) + std::to_string(FormTopMargin));
  WriteLine(key(kFormLeftMargin) + std::to_string(FormLeftMargin));
  WriteLine(key(kNetColor1) + Hex6(NetColor1));
  WriteLine(key(kNetColor2) + Hex6(NetColor2));
  WriteLine(key(kUserColor1) + Hex6(UserColor1));
  WriteLine(key(kUserColor2) + Hex6(UserColor2));
  WriteLine(key(kFormPrint) + (PrintFom ? "TRUE" : "FALSE"));
  WriteLine(key(kCopies) + std::to_string(copie_));
  WriteLine(std::string(61, '*') + "VELLOMAR*");
}

void TVellomar::EndDoc() {
  if (!printFile_.is_open()) {
    throw std::runtime_error(Sjis("印刷ファイルが開かれていません。"));
  }
  // Closing flushes, and a failed flush shows in fail() afterwards, so the check comes after
  // close.
  printFile_.close();
  headerWritten_ = false;
  if (printFile_.fail()) {
    throw std::runtime_error(Sjis("印刷ファイル ") + DataFile + Sjis(" に書き込めません。"));
  }
}

bool TVellomar::Execute(engine::EngineContext& context) {
  engine::TPVLMDEF& b = PrepareRunBlock(context);
  bool result = OpenPreview(context, b);

  // After the preview, the print file and a CHART.WMF in the block's data-file folder are removed,
  // with errors ignored.
  if (DelFile) {
    std::error_code ec;
    std::filesystem::remove(platform::OsPath(DataFile), ec);
    std::filesystem::remove(platform::OsPath(platform::JoinPath(
                                platform::ExtractFolder(b.DataFile.str()), "CHART.WMF")),
                            ec);
  }
  // The host's current printer and copies are written back into both the component and the block,
  // and page numbering is turned off after every run.
  PrinterNum = b.PrinterNum = host_.currentPrinterIndex();
  copie_ = b.Copie = host_.currentCopies();
  PageBango = false;
  return result;
}

engine::TPVLMDEF& TVellomar::PrepareRunBlock(engine::EngineContext& context) {
  engine::TPVLMDEF& b = context.block;
  b.FormFile.Assign(FormFile);
  b.DataFile.Assign(DataFile);
  b.Title.Assign(Title);
  b.PaperName.Assign(PaperName);
  // DocTitle falls back to Title, then to "VELLOMAR-" followed by the engine version.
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
  // Stored as the shift from the left margin: EvenLeftMargin 120 with LeftMargin 100 gives 20, and
  // an EvenLeftMargin of 0 gives 0.
  b.EvenLeftShift = EvenLeftMargin != 0 ? EvenLeftMargin - LeftMargin : 0;
  // The settings the block takes over as the component holds them.
  using B = engine::TPVLMDEF;
  static constexpr auto kSame = std::make_tuple(
      std::pair{&TVellomar::Orientation, &B::Orientation},
      std::pair{&TVellomar::PaperSize, &B::PaperSize},
      std::pair{&TVellomar::OutPutPaper, &B::OutPutPaper},
      std::pair{&TVellomar::LeftMargin, &B::LeftMargin},
      std::pair{&TVellomar::TopMargin, &B::TopMargin},
      std::pair{&TVellomar::LeftCorrect, &B::LeftCorrect},
      std::pair{&TVellomar::TopCorrect, &B::TopCorrect},
      std::pair{&TVellomar::FormLeftMargin, &B::FormLeftMargin},
      std::pair{&TVellomar::FormTopMargin, &B::FormTopMargin},
      std::pair{&TVellomar::PrintFom, &B::PrintFom}, std::pair{&TVellomar::PrnDlg, &B::PrnDlg},
      std::pair{&TVellomar::copie_, &B::Copie}, std::pair{&TVellomar::PrinterNum, &B::PrinterNum},
      std::pair{&TVellomar::NetColor1, &B::NetColor1},
      std::pair{&TVellomar::NetColor2, &B::NetColor2},
      std::pair{&TVellomar::UserColor1, &B::UserColor1},
      std::pair{&TVellomar::UserColor2, &B::UserColor2}, std::pair{&TVellomar::zoom_, &B::Zoom},
      std::pair{&TVellomar::SizeChange, &B::SizeChange},
      std::pair{&TVellomar::PaperLength, &B::PaperLength},
      std::pair{&TVellomar::PaperWidth, &B::PaperWidth}, std::pair{&TVellomar::scale_, &B::Scale},
      std::pair{&TVellomar::printQuality_, &B::PrintQuality},
      std::pair{&TVellomar::colorMode_, &B::ColorMode}, std::pair{&TVellomar::duplex_, &B::Duplex},
      std::pair{&TVellomar::collate_, &B::Collate}, std::pair{&TVellomar::vratio_, &B::VRATIO},
      std::pair{&TVellomar::hratio_, &B::HRATIO}, std::pair{&TVellomar::ModeSw, &B::ModeSw},
      std::pair{&TVellomar::Permit, &B::Permit},
      std::pair{&TVellomar::CurrentPage, &B::CurrentPage},
      std::pair{&TVellomar::ImageOut, &B::ImageOut},
      std::pair{&TVellomar::GrayScale, &B::GrayScale});
  // The fold expression assigns each pair's component member to its block member, so a setting
  // copied as it stands needs only a pair in kSame.
  std::apply([&](auto... field) { ((b.*field.second = this->*field.first), ...); }, kSame);
  // The page-number settings go into the block's nested PageBango group, with the format and mode
  // as SetPageBangoFormat left them.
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
