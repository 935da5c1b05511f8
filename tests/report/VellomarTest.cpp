/*
 * Checks TVellomar, which writes a print file of a 21-line header between two 70-character marker
 * lines and then one semicolon-terminated record per drawn item, with "E;" between pages. The
 * fixture gives it a stub TVellomarHost that reports installed fonts, a printer index and a copy
 * count. Setters clamp, reset or refuse values case by case. Execute fills the shared engine run
 * block, hands it to the ProcessContext preview hook, then reads printer values back. Each test
 * resets the shared VlmDef block and clears the preview hook so that no state carries over.
 */
#include "engine/EngineContext.h"
#include "report/Vellomar.h"
#include "support/ProcessEngine.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "engine/PrintFile.h"
#include "engine/RunBlock.h"
#include "platform/Cp932.h"
#include "report/PreviewEntry.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"

using namespace report;
using platform::Sjis;

namespace {

// Builds today's local date as YYYY/MM/DD, the form of the *DATE= header line. 16 bytes hold the
// ten characters and the terminator.
std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y/%m/%d", &local);
  return date;
}

class VellomarTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedScriptedDialogs dialogs;
  // An installation with two of the faces asked for, printer 2 and three copies.
  const TVellomarHost host = [] {
    TVellomarHost h;
    h.isFontInstalled = [](const std::string& f) { return f == "OCRB" || f == "Noto"; };
    h.currentPrinterIndex = [] { return 2; };
    h.currentCopies = [] { return 3; };
    return h;
  }();
  // VlmDef is process-wide engine state, so each test starts from a default block.
  void SetUp() override { engine::VlmDef() = engine::TPVLMDEF(); }
  // Clearing the hook makes Execute in later tests find no preview window.
  void TearDown() override { engine::ProcessContext().preview = nullptr; }
  std::vector<std::string> Records(TVellomar& v) {
    // The first 21 lines are the header, from the opening marker to the closing one, so the
    // records start at index 21.
    std::vector<std::string> lines = engine::ReadAllLines(v.DataFile);
    return std::vector<std::string>(lines.begin() + 21, lines.end());
  }
};

}  // namespace

TEST_F(VellomarTest, HeaderBlockByteForByte) {
  TVellomar v(host);
  v.DataFile = dir / "report.vlm";
  v.Title = Sjis("チェックリスト");
  // The colour is written as a dollar sign and six hex digits: 0x123 becomes "$000123".
  v.UserColor2 = 0x123;
  v.BeginDoc(false);
  v.WriteHeader();
  v.EndDoc();
  const std::vector<std::string> expected = {
      "*VELLOMAR*************************************************************",
      "*[SETTING]",
      "*PATH=" + dir.path(),
      "*VERSION=VCL.2.4",
      "*DATE=" + Today(),
      "*TITLE=" + Sjis("チェックリスト"),
      "*FORMFILE=",
      "*PAPERSIZE=9",
      "*OUTPUTPAPER=0",
      "*ORIENTATION=0",
      "*TOPMARGIN=0",
      "*LEFTMARGIN=0",
      "*FORMTOPMARGIN=0",
      "*FORMLEFTMARGIN=0",
      "*NETC1=$C0C0C0",
      "*NETC2=$C0C0C0",
      "*USERC1=$000000",
      "*USERC2=$000123",
      "*FORMPRINT=TRUE",
      "*COPIES=1",
      "*************************************************************VELLOMAR*",
  };
  EXPECT_EQ(engine::ReadAllLines(v.DataFile), expected);
  // Both marker lines are exactly 70 characters long, and the first is what IsPrintFileMagic
  // recognises.
  EXPECT_EQ(expected[0].size(), 70u);
  EXPECT_EQ(expected[20].size(), 70u);
  EXPECT_TRUE(engine::IsPrintFileMagic(expected[0]));
}

TEST_F(VellomarTest, ValuesAtCreation) {
  TVellomar v(host);
  EXPECT_EQ(v.OcrFontName(), "OCRB") << "the first installed of OCR-B and OCRB";
  EXPECT_EQ(v.PrinterNum, 2);
  EXPECT_EQ(v.PrintQuality(), 0);
  EXPECT_EQ(v.Duplex(), 0);
  EXPECT_EQ(v.Copie(), 1);
  EXPECT_EQ(v.Zoom(), 10);
  EXPECT_EQ(v.PageBangoFormat(), "(%d/%d)");
  EXPECT_EQ(v.PageBangoMode(), 2);
  EXPECT_EQ(v.PageBangoAlignment(), TPageBangoAlignment::Right);
  EXPECT_EQ(v.PageBangoFontName, Sjis("ＭＳ 明朝"));
  EXPECT_TRUE(v.DelFile);
  // Without a host, the OCR face is the CP932 default shown and PrinterNum is -1.
  EXPECT_EQ(TVellomar().OcrFontName(), Sjis("ＭＳ ゴシック"));
  EXPECT_EQ(TVellomar().PrinterNum, -1);
}

TEST_F(VellomarTest, AssignmentRules) {
  TVellomar v(host);
  struct Case {
    void (TVellomar::*set)(int32_t);
    int32_t (TVellomar::*get)() const;
    int32_t value, expected;
  } cases[] = {
      {&TVellomar::SetCopie, &TVellomar::Copie, 0, 1},
      {&TVellomar::SetCopie, &TVellomar::Copie, 100, 1},
      {&TVellomar::SetCopie, &TVellomar::Copie, 99, 99},
      {&TVellomar::SetZoom, &TVellomar::Zoom, 4, 10},
      {&TVellomar::SetZoom, &TVellomar::Zoom, 21, 10},
      {&TVellomar::SetZoom, &TVellomar::Zoom, 20, 20},
      {&TVellomar::SetScale, &TVellomar::Scale, 49, 100},
      {&TVellomar::SetScale, &TVellomar::Scale, 151, 100},
      {&TVellomar::SetDuplex, &TVellomar::Duplex, 4, 0},
      {&TVellomar::SetDuplex, &TVellomar::Duplex, 2, 2},
      {&TVellomar::SetDuplex, &TVellomar::Duplex, 0, 2},
      {&TVellomar::SetCollate, &TVellomar::Collate, 2, 0},
      {&TVellomar::SetCollate, &TVellomar::Collate, 1, 1},
      {&TVellomar::SetPrintQuality, &TVellomar::PrintQuality, 300, 0},
      {&TVellomar::SetPrintQuality, &TVellomar::PrintQuality, -3, -3},
      {&TVellomar::SetPrintQuality, &TVellomar::PrintQuality, 0, -3},
      {&TVellomar::SetColorMode, &TVellomar::ColorMode, 2, 2},
      {&TVellomar::SetColorMode, &TVellomar::ColorMode, 3, 0},
      {&TVellomar::SetVRATIO, &TVellomar::VRATIO, 749, 1000},
      {&TVellomar::SetVRATIO, &TVellomar::VRATIO, 750, 750},
      {&TVellomar::SetVRATIO, &TVellomar::VRATIO, 1101, 1000},
      {&TVellomar::SetHRATIO, &TVellomar::HRATIO, 1100, 1100},
  };
  // The cases run in order on one object, so a refused value may keep the previous one: Duplex 0
  // after 2 stays 2, and PrintQuality 0 after -3 stays -3. Others fall to a fixed value: VRATIO
  // 1101 after 750 becomes 1000, ColorMode 3 after 2 becomes 0, and Collate 2 becomes 0. Copie
  // takes 99 but turns 0 and 100 into 1. Zoom takes 20 but turns 4 and 21 into 10. Scale turns 49
  // and 151 into 100.
  for (const Case& c : cases) {
    (v.*c.set)(c.value);
    EXPECT_EQ((v.*c.get)(), c.expected) << c.value;
  }
  v.SetOcrFontName("Noto");
  EXPECT_EQ(v.OcrFontName(), "Noto");
  v.SetOcrFontName("Missing Face");
  EXPECT_EQ(v.OcrFontName(), "Noto") << "an uninstalled face is ignored";
  v.SetPageBangoAlignment(TPageBangoAlignment::Center);
  EXPECT_EQ(v.PageBangoAlignment(), TPageBangoAlignment::Center);
}

TEST_F(VellomarTest, PageNumberFormats) {
  TVellomar v(host);
  v.PageBango = true;
  // The mode is the number of %d or %D markers, one here.
  v.SetPageBangoFormat("- %d -");
  EXPECT_EQ(v.PageBangoFormat(), "- %d -");
  EXPECT_EQ(v.PageBangoMode(), 1);
  EXPECT_TRUE(v.PageBango);
  v.SetPageBangoFormat("%D / %D");
  EXPECT_EQ(v.PageBangoFormat(), "%D / %D");
  EXPECT_EQ(v.PageBangoMode(), 2) << "upper-case markers count";
  // Three markers are refused, which restores "(%d/%d)" with mode 2.
  v.SetPageBangoFormat("%d %d %d");
  EXPECT_EQ(v.PageBangoFormat(), "(%d/%d)");
  EXPECT_EQ(v.PageBangoMode(), 2);
  EXPECT_FALSE(v.PageBango) << "a refused format turns page numbers off";
  v.PageBango = true;
  v.SetPageBangoFormat("%d of %s");
  EXPECT_EQ(v.PageBangoFormat(), "(%d/%d)") << "the trial with a number fails";
  EXPECT_FALSE(v.PageBango);
  // A format with no marker leaves the mode at 2.
  v.SetPageBangoFormat("none");
  EXPECT_EQ(v.PageBangoMode(), 2);
}

TEST_F(VellomarTest, ThreePagesHoldTwoPageEnds) {
  TVellomar v(host);
  v.DataFile = dir / "three.vlm";
  v.BeginDoc(false);
  // Each PrintLine becomes a LINE record of its arguments. A final true writes ELINE instead, as
  // on the second page.
  v.PrintLine(150, 340, 2000, 340, 4, 0, Sjis("黒"), false);
  // Each NewPage writes "E;", so three pages hold two of them and EndDoc adds none.
  v.NewPage();
  v.PrintLine(1, 2, 3, 4, 5, 1, Sjis("赤"), true);
  v.NewPage();
  v.PrintBox(10, 20, 30, 40, 2, 0, Sjis("黒"), Sjis("白"), 1);
  v.EndDoc();
  EXPECT_EQ(v.PageNo, 3);
  EXPECT_EQ(Records(v), (std::vector<std::string>{Sjis("LINE;150;340;2000;340;4;0;黒;"), "E;",
                                                  Sjis("ELINE;1;2;3;4;5;1;赤;"), "E;",
                                                  Sjis("BOX;10;20;30;40;2;0;黒;白;1;")}));
}

TEST_F(VellomarTest, BlankPageBoxBeforeThePageEnd) {
  TVellomar v(host);
  v.DataFile = dir / "blank.vlm";
  v.BeginDoc(false);
  v.NewPage();
  // Setting BlankPage before a NewPage ends that page with a small BOX record at 100,100 before
  // its "E;". The first, empty page got only "E;".
  v.BlankPage = 1;
  v.NewPage();
  v.EndDoc();
  EXPECT_EQ(Records(v),
            (std::vector<std::string>{"E;", Sjis("BOX;100;100;101;101;0;0;黒;白;1;"), "E;"}));
}

TEST_F(VellomarTest, TextRecords) {
  TVellomar v(host);
  v.DataFile = dir / "text.vlm";
  v.BeginDoc(false);
  const std::string face = Sjis("ＭＳ 明朝"), black = Sjis("黒");
  v.PrintText(1050, 180, Sjis("チェックリスト"), face, 16, "", black, "OFF", "CENTER", 0);
  v.PrintText(1, 2, "A;B", face, 10, "B", black, "ON", "LEFT", 0);
  v.PrintText(1, 2, "AB", face, 10, "", black, "16777215", "LEFT", 6);
  v.PrintText(1, 2, "AB", face, 10, "", black, "OFF", "right", 6);
  v.PrintText(1, 2, "A" + Sjis("表") + "C", face, 10, "", black, "OFF", "LEFT", 3);
  v.PrintText(1, 2, "AB" + Sjis("表"), face, 10, "", black, "OFF", "LEFT", 3);
  v.PrintText(1, 2, "ABCDE", face, 10, "", black, "OFF", "RIGHT", 3);
  v.PrintText(1, 2, "AB", face, 10, "", black, "OFF", "CENTER", 5);
  v.PrintText(1, 2, Sjis("表;示"), face, 10, "", black, "OFF", "left", 0);
  v.EndDoc();
  // The tail is shared by records with the OFF background and no style.
  const std::string tail = ";" + face + ";10;;" + black + ";1;";
  // "A;B" has its separator escaped to "A:B". ON and OFF are both written as 1, while a number
  // stays as given. Width 6 pads "AB" on the right for LEFT and on the left for right, whose
  // alignment is written upper-case. Width 3 cuts "A表C" to "A表" but cuts "AB表" to "AB" rather than
  // splitting 表. RIGHT keeps the last three bytes, "CDE". CENTER at width 5 leaves "AB" unpadded,
  // and width 0 leaves the text as is.
  EXPECT_EQ(Records(v), (std::vector<std::string>{
                            Sjis("TEXT;1050;180;チェックリスト;ＭＳ 明朝;16;;黒;1;CENTER;0;0;"),
                            "TEXT;1;2;A:B;" + face + ";10;B;" + black + ";1;LEFT;0;0;",
                            "TEXT;1;2;AB    ;" + face + ";10;;" + black + ";16777215;LEFT;0;0;",
                            "TEXT;1;2;    AB" + tail + "RIGHT;0;0;",
                            "TEXT;1;2;A" + Sjis("表") + tail + "LEFT;0;0;",
                            "TEXT;1;2;AB" + tail + "LEFT;0;0;",
                            "TEXT;1;2;CDE" + tail + "RIGHT;0;0;",
                            "TEXT;1;2;AB" + tail + "CENTER;0;0;",
                            "TEXT;1;2;" + Sjis("表:示") + tail + "LEFT;0;0;",
                        }));
}

TEST_F(VellomarTest, TextHelpers) {
  EXPECT_EQ(EscapeSemicolons(Sjis("ソ;x")), Sjis("ソ:x"));
  EXPECT_EQ(EscapeSemicolons("\x83;x"), "\x83:x") << "a lone lead byte hides no separator";
  // Each CR and each LF becomes one space, so "\r\n" turns into two spaces.
  EXPECT_EQ(OneLine(Sjis("ソ\r\nE;\n")), Sjis("ソ  E; "));
  EXPECT_EQ(SpaceString(3), "   ");
  // 127 is past the 126-space limit, so the result is empty.
  EXPECT_EQ(SpaceString(127), "");
  EXPECT_EQ(FitLeft("AB", 200), "AB") << "no padding beyond 126";
  EXPECT_EQ(FitRight("AB", 200), "AB");
  EXPECT_TRUE(IsLeadByteAt("A" + Sjis("表"), 1));
  EXPECT_FALSE(IsLeadByteAt(Sjis("表表"), 1)) << "a second byte is never a lead byte";
  EXPECT_TRUE(IsLeadByteAt(Sjis("表表"), 2));
  EXPECT_EQ(BackgroundCode("on"), "on") << "case-sensitive";
  // "%%" is no escape here: the %d inside "%%d" is counted, giving three markers.
  EXPECT_EQ(CountPageBangoMarkers("%d%D%%d"), 3);
}

TEST_F(VellomarTest, BeginDocWithATemporaryName) {
  TVellomar v(host);
  v.DataFile = dir / "report";
  // BeginDoc(true) swaps DataFile for a unique "~"-prefixed name in the same folder. *PATH= still
  // names that folder.
  v.BeginDoc(true);
  v.EndDoc();
  EXPECT_NE(v.DataFile, dir / "report");
  EXPECT_EQ(v.DataFile.rfind(dir / "~", 0), 0u) << v.DataFile;
  EXPECT_EQ(engine::HeaderValue(v.DataFile, "*PATH="), dir.path());
  // EndDoc has closed the document, so a second call throws.
  EXPECT_THROW(v.EndDoc(), std::runtime_error) << "no document is open";
  TVellomar missing(host);
  missing.DataFile = dir / "no/such/folder/x";
  // No name can be reserved in a folder that does not exist, so BeginDoc throws.
  EXPECT_THROW(missing.BeginDoc(true), std::runtime_error);
}

TEST_F(VellomarTest, ExecuteFillsTheRunBlock) {
  TVellomar v(host);
  v.DataFile = dir / "run.vlm";
  v.BeginDoc(false);
  v.EndDoc();
  v.LeftMargin = 50;
  v.EvenLeftMargin = 80;
  v.PageBango = true;
  v.SetCopie(4);
  engine::TPVLMDEF seen;
  bool fileWhilePreviewed = false;
  // The hook stands in for the preview window. It copies the run block and checks that the data
  // file still exists while it is being previewed.
  engine::ProcessContext().preview = [&](engine::EngineContext&, engine::TPVLMDEF& b) {
    seen = b;
    fileWhilePreviewed = std::filesystem::exists(v.DataFile);
    return true;
  };
  EXPECT_TRUE(v.Execute(engine::ProcessContext()));
  EXPECT_TRUE(fileWhilePreviewed);
  EXPECT_EQ(seen.DocTitle.str(), "VELLOMAR-VCL.2.4");
  EXPECT_EQ(seen.DataFile.str(), dir / "run.vlm");
  // EvenLeftShift is EvenLeftMargin minus LeftMargin: 80 - 50 = 30.
  EXPECT_EQ(seen.EvenLeftShift, 30);
  EXPECT_EQ(seen.Copie, 4);
  EXPECT_TRUE(seen.PageBango.PageBango);
  EXPECT_EQ(seen.PageBango.PageBangoMode, 2);
  // The three OCR colours reach the block rotated: Brown into Pink, Orange into Brown and Pink
  // into Orange.
  EXPECT_EQ(seen.OcrPink, v.OcrBrown) << "OcrBrown feeds the word OCRPINK";
  EXPECT_EQ(seen.OcrBrown, v.OcrOrange);
  EXPECT_EQ(seen.OcrOrange, v.OcrPink);
  EXPECT_FALSE(v.PageBango) << "page numbers are off after a run";
  // After the preview returns, DelFile removes the data file. PrinterNum and Copie then match the
  // host's printer 2 and three copies.
  EXPECT_FALSE(std::filesystem::exists(dir / "run.vlm")) << "DelFile";
  EXPECT_EQ(v.PrinterNum, 2) << "read back from the printer object";
  EXPECT_EQ(v.Copie(), 3);

  // With an empty Title the block's title is "VELLOMAR-VCL.2.4". A Title replaces it, and a
  // DocTitle wins over the Title.
  v.Title = Sjis("月次");
  v.Execute(engine::ProcessContext());
  EXPECT_EQ(seen.DocTitle.str(), Sjis("月次"));
  v.DocTitle = "job";
  v.Execute(engine::ProcessContext());
  EXPECT_EQ(seen.DocTitle.str(), "job");
}

TEST_F(VellomarTest, ExecuteWithoutAPreviewWindowSaysSo) {
  TVellomar v(host);
  v.DataFile = dir / "x.vlm";
  // With no preview hook, Execute returns false and shows exactly one error dialog.
  EXPECT_FALSE(v.Execute(engine::ProcessContext()));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, Sjis("エラー"));
}
