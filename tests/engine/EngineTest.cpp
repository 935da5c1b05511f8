/*
 * Tests for the engine's process-wide pieces: the run block's defaults, fixed-size text fields,
 * paper size factors, start-up state, the error log, page-number formatting and colour lookup.
 * Several tests change global state (VlmDef, Engine, the process context's log folder and clock)
 * and put it back before they end, so later tests in the same process see defaults again. The
 * error-log tests point the log at a temporary folder and a fixed clock, so each stamped line can
 * be compared byte for byte. The copied-context test shows that log lines from a drawing thread
 * wait in a Deferral and are written only on Replay.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/PageNumberFormat.h"
#include "engine/PageRenderer.h"
#include "engine/RecordingCanvas.h"
#include "engine/RunBlock.h"
#include "engine/TextRecords.h"
#include "platform/Cp932.h"
#include "platform/Deferral.h"
#include "support/ProcessEngine.h"
#include "support/TestSystem.h"

using namespace engine;
using platform::Sjis;

TEST(RunBlock, Defaults) {
  TPVLMDEF b;
  EXPECT_EQ(b.PrinterNum, -1);
  EXPECT_EQ(b.PaperSize, 9);
  // The default paper is given both as the number 9 and as the name "A4".
  EXPECT_EQ(b.PaperName.str(), "A4");
  EXPECT_EQ(b.BinNum, 7);
  EXPECT_EQ(b.NetColor1, 0xC0C0C0);
  EXPECT_EQ(b.OcrGreen, 0 + 256 * 190 + 65536 * 44);
  EXPECT_EQ(b.PrintQuality, -4);
  EXPECT_EQ(b.Duplex, 1);
  EXPECT_TRUE(b.PrintFom);
  EXPECT_TRUE(b.ModeSw);
  EXPECT_EQ(b.PageBango.PageBangoAlignment, 2);
  EXPECT_EQ(b.PageBango.PageBangoFormat, "(%d/%d)");
  EXPECT_EQ(b.PageBango.PageBangoFontName, Sjis("ＭＳ 明朝"));
  EXPECT_EQ(b.PageBango.PageBangoMode, 0);
}

TEST(RunBlock, TextFieldsAreCutBeforeTheirLastByteAndNeverInsideACharacter) {
  FixedText<64> t;
  t.Assign(std::string(70, 'a'));
  // Seventy bytes are cut to 63, one less than the template size of 64.
  EXPECT_EQ(t.str().size(), 63u);
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += Sjis("表");
  t.Assign("a" + wide);  // 81 bytes: "a" and 31 whole characters fit in 63
  // "a" plus 31 two-byte characters is exactly 63 bytes, so here nothing is left over.
  EXPECT_EQ(t.str().size(), 63u);
  t.Assign(wide);  // 31 characters are 62 bytes; a 32nd would need 64
  EXPECT_EQ(t.str().size(), 62u);
  t.Assign("short");
  EXPECT_EQ(t.str(), "short");
}

TEST(SizeFactors, PaperPairs) {
  // VlmDef is the process's block; its two ratios come back unchanged only where document and
  // paper sizes are equal, as the {9, 9, 1000, 990} case shows.
  VlmDef().VRATIO = 1000;
  VlmDef().HRATIO = 990;
  struct Case {
    int d, p;
    double v, h;
  } cases[] = {{9, 13, 865, 867},   {9, 9, 1000, 990},   {8, 9, 707, 707},
               {13, 9, 1156, 1154}, {12, 8, 1186, 1188}, {9, 11, 707, 705}};
  // Each case prints document size d on paper size p and expects the vertical and horizontal
  // factors given in the table.
  for (const Case& c : cases) {
    ComputeSizeFactors(c.d, c.p);
    EXPECT_EQ(Engine().SizeFactorV, c.v) << c.d << " on " << c.p;
    EXPECT_EQ(Engine().SizeFactorH, c.h) << c.d << " on " << c.p;
  }
  // Zeroing first lets the next check tell "left alone" from "written".
  Engine().SizeFactorV = Engine().SizeFactorH = 0;
  ComputeSizeFactors(9, 70);
  EXPECT_EQ(Engine().SizeFactorV, 0) << "another pair leaves the factors";
  // Restoring the default block keeps the ratios set above from reaching later tests.
  VlmDef() = TPVLMDEF();
}

TEST(EngineState, StartUpIsNotReadyWithoutFontsAndPrinter) {
  // No fonts or printer exist here, so start-up stops short of ready but still sets the page count
  // and current page to 1.
  EngineStartUp();
  EXPECT_FALSE(Engine().EngineReady);
  EXPECT_EQ(Engine().PreviewPageCount, 1);
  EXPECT_EQ(Engine().CurrentPageNo, 1);
  EngineShutDown();
}

TEST(ErrorLog, OneStampedCrLfLineAppendedPerFailure) {
  testsupport::TempDir docs;
  // The log folder and the clock are swappable callables in the process context; a temporary
  // folder keeps the real one untouched.
  ProcessContext().errorLogFolder = ([&] { return docs.path(); });
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 4;
  t.tm_mday = 1;
  t.tm_hour = 9;
  t.tm_min = 30;
  // With tm_isdst at -1, mktime decides daylight saving itself, so the local stamp reads exactly
  // 09:30:00.
  t.tm_isdst = -1;
  const std::time_t fixed = std::mktime(&t);
  ProcessContext().errorLogClock = ([&] { return fixed; });
  // Each call appends one line: the stamp, two spaces, then the place and the message joined by a
  // colon, ending in CR LF.
  LogFailure(ProcessContext(), "Vdb.GetPaper", "no printer");
  LogFailure(ProcessContext(), Sjis("PRINT.開始"), Sjis("失敗"));
  // Binary mode keeps the CR LF endings as written, so the comparison below sees them.
  std::ifstream in(docs / "Vellomar_Error.log", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "24/05/01 09:30:00  Vdb.GetPaper:no printer\r\n24/05/01 09:30:00  " +
                         Sjis("PRINT.開始:失敗") + "\r\n");
  // A folder that cannot be made (its parent is a file): the failure is the caller's.
  testsupport::WriteFile(docs / "file", "");
  ProcessContext().errorLogFolder = ([&] { return docs / "file/log"; });
  // The parent path is a plain file, so the folder cannot be created and WriteErrorLog throws
  // instead of returning.
  EXPECT_THROW(WriteErrorLog(ProcessContext(), "x"), std::runtime_error);
  ProcessContext().errorLogFolder = ([&] { return docs / "made/later"; });
  WriteErrorLog(ProcessContext(), "y");
  EXPECT_TRUE(std::filesystem::exists(docs / "made/later/Vellomar_Error.log"))
      << "a missing documents folder is made, not the log lost";
  // Restores the default folder and the real clock for later tests.
  ProcessContext().errorLogFolder = ([] { return SpecialFolderPath(5); });
  ProcessContext().errorLogClock = ([] { return std::time(nullptr); });
}

// A page drawn in a copy of a context, on another thread, logs with the copy's folder and clock,
// not the context it was copied from (nor the process's): its lines are written when the
// drawing thread's work is replayed.
TEST(ErrorLog, ACopiedContextLogsInItsOwnFolder) {
  testsupport::TempDir original, copied;
  EngineContext context;
  context.errorLogFolder = [&] { return original.path(); };
  // The copy starts from the original's settings; only its own folder and clock are changed below.
  std::unique_ptr<EngineContext> copy = CopyForDrawing(context);
  copy->errorLogFolder = [&] { return copied.path(); };
  copy->errorLogClock = [] { return std::time_t{0}; };
  // A text longer than a record may draw is cut, and the cut logged.
  const std::string page = "TEXT;100;100;" + std::string(kMaxTextBytes + 10, 'x') + ";\r\n";
  platform::Deferral effects;
  std::thread drawing([&] {
    // While this scope lives, the drawing thread's side effects, such as log writes, go into
    // effects instead of happening at once.
    platform::DeferralScope scope(effects);
    RecordingCanvas canvas{false, 10};
    std::istringstream in(page);
    DrawPage(*copy, PageKind::DAT, in, canvas, {});
  });
  drawing.join();
  // Not before the replay.
  EXPECT_FALSE(std::filesystem::exists(copied / "Vellomar_Error.log"));
  effects.Replay();
  std::ifstream in(copied / "Vellomar_Error.log", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // The cut is logged under the TEXT record's place name in the copy's folder.
  EXPECT_NE(s.str().find("ImageOut.(TEXT):a text of"), std::string::npos) << s.str();
  EXPECT_FALSE(std::filesystem::exists(original / "Vellomar_Error.log"));
}

TEST(PageNumberFormat, IntegerSpecifiers) {
  struct Case {
    std::string format;
    std::vector<long long> values;
    bool ok;
    std::string out;
  } cases[] = {
      {"(%d/%d)", {3, 12}, true, "(3/12)"},
      {"- %d -", {7}, true, "- 7 -"},
      {"%3d|%-3d|%.3d", {1, 2, 3}, true, "  1|2  |003"},
      {"%1:d/%0:d", {1, 2}, true, "2/1"},
      {"%D", {5}, true, "5"},
      {"100%%", {}, true, "100%"},
      {"%s", {1}, false, ""},
      {"%d/%d", {1}, false, ""},
      {"%", {1}, false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    // The output is compared only on success; after a refusal its contents are not checked.
    EXPECT_EQ(FormatIntegers(c.format, c.values, out), c.ok) << c.format;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.format;
    }
  }
}

#include "engine/Colours.h"

// In the cases below, "%1:d/%0:d" takes values by index, so 2 comes before 1; "%.3d" pads 3 to
// 003; lower- and upper-case d both work.
TEST(Colours, WordsNumbersSettingsGreyAndPaleForms) {
  TPVLMDEF b;
  b.NetColor2 = 0x808080;
  b.OcrPink = 0x7F02F0;
  EXPECT_EQ(ColorOf(b, Sjis("赤")), 255);
  // A colour can be given as a word, a number or a $-prefixed hex value; the English word "red" is
  // not one of the known words and gives 0.
  EXPECT_EQ(ColorOf(b, "9"), 255);
  EXPECT_EQ(ColorOf(b, "$0000FF"), 255);
  EXPECT_EQ(ColorOf(b, "red"), 0);
  // Some words map to colours taken from the block's settings rather than to fixed values.
  EXPECT_EQ(ColorOf(b, Sjis("濃網掛")), 0x808080);
  EXPECT_EQ(ColorOf(b, "ocrpink"), 0x7F02F0);
  EXPECT_EQ(ColorOf(b, "20"), SystemColour(5)) << "16 to 35 are system colours";
  EXPECT_EQ(ColorOf(b, Sjis("赤"), PageKind::FOM), 255) << "forms printed: their own colours";
  b.PrintFom = false;
  // With PrintFom off, subform colours are made pale (230 in each channel), while DAT pages keep
  // theirs.
  EXPECT_EQ(ColorOf(b, Sjis("赤"), PageKind::SUBFORM), 230 + 256 * 230 + 65536 * 230);
  EXPECT_EQ(ColorOf(b, Sjis("赤"), PageKind::DAT), 255);
  b.GrayScale = true;
  // Grey scale turns a colour into equal channels: red becomes 0.299 × 255 ≈ 76, so 76 in each
  // byte.
  EXPECT_EQ(ColorOf(b, Sjis("赤")), 76 + 256 * 76 + 65536 * 76) << "rnd(0.299 * 255)";
  EXPECT_EQ(ColorOf(b, Sjis("白")), 0xFFFFFF);
  EXPECT_EQ(ColorOf(b, Sjis("黒")), 0);
}
