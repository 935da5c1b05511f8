/*
 * Drives the page renderer against a RecordingCanvas, which keeps every drawing call with its pen,
 * brush, font, arguments and opacity. DrawPageText draws one page's text. DrawPage reads records
 * from a stream until the next page end and returns false when it stops there and true at the end
 * of input, so calling it again continues with the next page. The tests cover device scaling and
 * rounding, drawing order, margins and pen origins, forms drawn under a page, and error logging.
 * They also cover the caps that keep form nesting, record counts, text and line sizes and huge
 * coordinates bounded.
 */
#include "engine/EngineContext.h"
#include "engine/PageRenderer.h"
#include "support/ProcessEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/PrintFile.h"
#include "engine/RecordingCanvas.h"
#include "engine/RunBlock.h"
#include "engine/TextRecords.h"
#include "platform/Cp932.h"
#include "support/EngineFixture.h"
#include "support/EngineLog.h"
#include "support/TestSystem.h"

using namespace engine;
using platform::Sjis;

namespace {

class PageRendererTest : public testsupport::EngineFixture {
 protected:
  // The defaults are scale 1.0, zoom 10 (the unscaled mapping) and a DAT page.
  static bool Draw(const std::string& page, Canvas& canvas, double scale = 1.0, int zoom = 10,
                   PageKind kind = PageKind::DAT) {
    return DrawPageText(page, canvas, scale, zoom, kind);
  }
};

}  // namespace

TEST_F(PageRendererTest, PageEndAndEndOfFile) {
  RecordingCanvas canvas;
  // A page that is only a page end returns false and draws nothing, while empty text counts as the
  // end of input.
  EXPECT_FALSE(Draw("E;\r\n", canvas));
  EXPECT_TRUE(canvas.calls.empty());
  EXPECT_TRUE(Draw("", canvas)) << "an empty last page without a page end";
  // Two pages in one stream: the first call must stop at the page end, and the second must draw
  // only the second line.
  std::istringstream two("LINE;1;1;2;2;\r\nE;\r\nLINE;3;3;4;4;\r\n");
  EXPECT_FALSE(DrawPage(ProcessContext(), PageKind::DAT, two, canvas, {}));
  EXPECT_EQ(canvas.Calls("LineTo").size(), 1u) << "reading stops at the page end";
  EXPECT_TRUE(DrawPage(ProcessContext(), PageKind::DAT, two, canvas, {}));
  EXPECT_EQ(canvas.Calls("LineTo").size(), 2u);
}

// The scale 600/254 turns 100 into 236.2, which rounds to 236, and 1100 into 2598. Pen width 4
// becomes 9.45, which rounds to 9.
TEST_F(PageRendererTest, LineOnA600DpiPrinter) {
  RecordingCanvas printer(true);
  Draw(Sjis("LINE;100;100;1100;100;4;0;黒;"), printer, 600.0 / 254.0);
  auto lines = printer.Calls("LineTo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].args, (std::vector<int32_t>{236, 236, 2598, 236}));
  EXPECT_EQ(lines[0].pen.width, 9);
  EXPECT_EQ(lines[0].pen.colour, 0);
  EXPECT_FALSE(lines[0].opaque);
}

// The zoom is handed to the canvas as its mapping, and the coordinates are passed unchanged.
TEST_F(PageRendererTest, ZoomIsTheCanvasMapping) {
  RecordingCanvas screen;
  Draw("LINE;100;100;200;100;1;0;0;", screen, 1.0, 20);
  EXPECT_EQ(screen.zoom, 20);
  EXPECT_EQ(screen.Calls("LineTo")[0].args, (std::vector<int32_t>{100, 100, 200, 100}))
      << "device units stay; the mapping doubles them";
}

// The FRECT whose last field is 1 is drawn first, although it follows the BOX. The FRECT with 0
// stays in record order. The BOX itself is drawn with a clear brush.
TEST_F(PageRendererTest, BackgroundRectanglesComeFirst) {
  RecordingCanvas canvas;
  Draw(Sjis("BOX;10;10;100;100;1;0;黒;白;1;\r\nFRECT;0;0;50;50;赤;1;\r\nFRECT;0;0;5;5;青;0;\r\n"),
       canvas);
  ASSERT_EQ(canvas.calls.size(), 3u);
  EXPECT_EQ(canvas.calls[0].op, "FillRect");
  EXPECT_EQ(canvas.calls[0].brush.colour, 255);
  EXPECT_TRUE(canvas.calls[0].opaque);
  EXPECT_EQ(canvas.calls[1].op, "Rectangle");
  EXPECT_EQ(canvas.calls[1].brush.style, BrushStyle::Clear);
  EXPECT_EQ(canvas.calls[2].op, "FillRect");
  EXPECT_EQ(canvas.calls[2].brush.colour, 255 * 65536);
}

// LEFTMARGIN shifts only the records after it. 0 keeps the current shift, and the offset goes back
// to 0 once the page is done, so the next page starts unshifted.
TEST_F(PageRendererTest, LeftMarginMovesTheRestOfThePageOnly) {
  RecordingCanvas canvas;
  Draw("LINE;0;0;10;0;\r\nLEFTMARGIN;100;\r\nLINE;0;0;10;0;\r\nLEFTMARGIN;0;\r\nLINE;0;0;10;0;\r\n",
       canvas);
  auto lines = canvas.Calls("LineTo");
  EXPECT_EQ(lines[0].args[0], 0);
  EXPECT_EQ(lines[1].args[0], 100);
  EXPECT_EQ(lines[2].args[0], 100) << "0 leaves the offset";
  EXPECT_EQ(Engine().PageOffsetLeft, 0) << "restored after the page";
  Draw("LINE;0;0;10;0;\r\n", canvas);
  EXPECT_EQ(canvas.Calls("LineTo").back().args[0], 0);
}

// BP sets the origin to 500,500 and the pen width to 2. LINEB draws from the origin by 100 across.
// The later LINE is shifted by the same origin.
TEST_F(PageRendererTest, PenOriginOfBpAndLineB) {
  RecordingCanvas canvas;
  Draw("BP;500;500;2;0;0;\r\nLINEB;100;0;\r\nLINE;10;10;20;10;\r\n", canvas);
  auto lines = canvas.Calls("LineTo");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].args, (std::vector<int32_t>{500, 500, 600, 500}));
  EXPECT_EQ(lines[0].pen.width, 2);
  EXPECT_EQ(lines[1].args, (std::vector<int32_t>{510, 510, 520, 510})) << "the new origin stays";
}

// Two rules are drawn left of column x 1000, at 969 and then 30 further left at 939. The font
// height is the negative character height of 10 points at 254 dpi: 10 / 72 × 254 = 35.3, which
// rounds to 35.
TEST_F(PageRendererTest, SlineRulesLeftOfTheColumn) {
  RecordingCanvas canvas(false, 10);
  Draw(Sjis("SLINE;1000;100;200;2;1;0;黒;ＭＳ 明朝;10;"), canvas);
  auto lines = canvas.Calls("LineTo");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].args, (std::vector<int32_t>{969, 100, 969, 200}));
  EXPECT_EQ(lines[1].args, (std::vector<int32_t>{939, 100, 939, 200}));
  EXPECT_EQ(lines[0].font.height, -35) << "10 points at 254 dpi";
  Draw("SLINE;1000;100;200;0;", canvas);
  EXPECT_EQ(canvas.Calls("LineTo").size(), 2u) << "count 0 draws nothing";
}

// The form record holds a path, a flag and an x,y offset. With PrintFom false a printer canvas
// draws no form. On screen only the form's page 1 is drawn, up to its page end and offset by
// 100,200, in a pale grey of 230 per channel.
TEST_F(PageRendererTest, FormRecordsOnScreenAndPrinter) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "sub.vlf", Sjis("LINE;0;0;10;0;1;0;黒;\r\nE;\r\nLINE;5;5;6;6;\r\n"));
  const std::string page =
      "FORM;" + dir / "sub.vlf" + ";FALSE;100;200;\r\nFORM;" + dir / "none.vlf" + ";;0;0;\r\n";
  VlmDef().PrintFom = false;
  RecordingCanvas printer(true);
  Draw(page, printer);
  EXPECT_TRUE(printer.calls.empty()) << "forms are not printed";
  RecordingCanvas screen;
  Draw(page, screen);
  auto lines = screen.Calls("LineTo");
  ASSERT_EQ(lines.size(), 1u) << "page 1 of the form, and a missing form is skipped";
  EXPECT_EQ(lines[0].args, (std::vector<int32_t>{100, 200, 110, 200}));
  EXPECT_EQ(lines[0].pen.colour, 230 + 256 * 230 + 65536 * 230) << "pale on screen";
}

// RRECT ignores the BP origin and keeps its own page coordinates. Its last two values, 20 and 10,
// reach the canvas as 21 and 11.
TEST_F(PageRendererTest, RoundRectKeepsItsPagePosition) {
  RecordingCanvas canvas;
  Draw("BP;500;500;\r\nRRECT;10;10;110;60;20;10;1;0;0;0;1;", canvas);
  auto r = canvas.Calls("RoundRect");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].args, (std::vector<int32_t>{10, 10, 110, 60, 21, 11}));
}

namespace {
// Throws from Rectangle, which the BOX record reaches, to stand for a device failure partway
// through a page.
struct FailingCanvas : RecordingCanvas {
  void Rectangle(const Rect&) override { throw std::runtime_error("device lost"); }
};
}  // namespace

// The error-log hook points at a temporary folder. The failure ends the page with true, leaves the
// last LINE undrawn, and logs a line that names the record keyword and the exception text.
TEST_F(PageRendererTest, AFailureStopsThePageAndIsLogged) {
  testsupport::TempDir docs;
  ProcessContext().errorLogFolder = ([&] { return docs.path(); });
  FailingCanvas canvas;
  EXPECT_TRUE(Draw("LINE;0;0;1;1;\r\nBOX;0;0;5;5;\r\nLINE;2;2;3;3;\r\nE;\r\n", canvas));
  EXPECT_EQ(canvas.Calls("LineTo").size(), 1u) << "nothing after the failing record";
  std::ifstream log(docs / "Vellomar_Error.log");
  std::string line;
  std::getline(log, line);
  EXPECT_NE(line.find("  ImageOut.(BOX):device lost"), std::string::npos) << line;
  ProcessContext().errorLogFolder = ([] { return SpecialFolderPath(5); });
}

TEST_F(PageRendererTest, SizeFactorsScaleDeviceCoordinates) {
  Engine().SizeFactorV = 865;
  Engine().SizeFactorH = 867;
  RecordingCanvas canvas;
  Draw("LINE;1000;1000;2000;1000;", canvas);
  EXPECT_EQ(canvas.Calls("LineTo")[0].args, (std::vector<int32_t>{867, 865, 1734, 865}));
  EXPECT_EQ(Rnd(2.5), 2);
  EXPECT_EQ(Rnd(3.5), 4);
}

// Rules step left from 969 by 30 down to 9, which makes 33 rules. The LINE and the TEXT font size
// are clamped to ±2^28 after scaling by 2.36.
TEST_F(PageRendererTest, HugeValuesStayBounded) {
  RecordingCanvas canvas(false, 10);
  Draw("SLINE;1000;100;200;2000000000;1;0;0;;10;", canvas);
  EXPECT_EQ(canvas.Calls("LineTo").size(), 33u) << "rules stop at the left edge of the sheet";
  canvas.calls.clear();
  Draw("SLINE;2000000000;100;200;2000000000;1;0;0;;10;", canvas);
  EXPECT_EQ(canvas.Calls("LineTo").size(), 167u) << "only the rules over the widest paper";
  canvas.calls.clear();
  Draw("LINE;2000000000;-2000000000;1;1;\r\nTEXT;1;1;x;;2000000000;", canvas, 2.36);
  auto lines = canvas.Calls("LineTo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].args[0], 1 << 28);
  EXPECT_EQ(lines[0].args[1], -(1 << 28));
  EXPECT_EQ(canvas.Calls("TextOut")[0].font.height, -(1 << 28));
}

// Four records that each move the origin far right and down must draw no rule at all. An origin
// far right on the top edge stays under 200 rules.
TEST_F(PageRendererTest, AHugeOriginCannotMultiplyOffSheetRules) {
  RecordingCanvas canvas(false, 10);
  // Eight records of a hostile file: the origin far right and below, rules by the billion.
  std::string page;
  for (int i = 0; i < 4; ++i) {
    page += "BP;2000000000;2000000000;1;0;0;\r\nSLINE;1000;100;200;2000000000;1;0;0;;10;\r\n";
  }
  Draw(page, canvas);
  EXPECT_EQ(canvas.Calls("LineTo").size(), 0u) << "every rule lies off the sheet";
  canvas.calls.clear();
  Draw("BP;2000000000;0;1;0;0;\r\nSLINE;1000;100;200;2000000000;1;0;0;;10;", canvas);
  EXPECT_LE(canvas.Calls("LineTo").size(), 200u) << "only the rules over the widest paper";
}

// A form that includes itself draws one line per level and stops at kMaxFormDepth with a single
// log line. A form that includes itself three times per level stays within kMaxFormPages lines in
// all.
TEST_F(PageRendererTest, FormsThatLeadBackToThemselvesEndInBoundedWork) {
  testsupport::EngineLogCapture log;
  testsupport::TempDir dir;
  const std::string self = dir / "self.vlf";
  testsupport::WriteFile(self, "FORM;" + self + ";FALSE;0;0;\r\nLINE;1;1;2;2;\r\n");
  RecordingCanvas canvas;
  Draw("FORM;" + self + ";FALSE;0;0;\r\nE;", canvas);
  EXPECT_EQ(canvas.Calls("LineTo").size(), static_cast<size_t>(kMaxFormDepth - 1))
      << "each level up to the bound draws its own line";
  const std::string text = log.Text();
  EXPECT_NE(text.find("ImageOut.(FORM):FORM records nested deeper than 8"), std::string::npos)
      << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one log line";

  // Three references to itself on each level: the pages drawn in all are bounded too.
  const std::string fan = dir / "fan.vlf";
  const std::string form = "FORM;" + fan + ";FALSE;0;0;\r\n";
  testsupport::WriteFile(fan, form + form + form + "LINE;1;1;2;2;\r\n");
  canvas.calls.clear();
  Draw(form + "E;", canvas);
  EXPECT_LE(canvas.Calls("LineTo").size(), static_cast<size_t>(kMaxFormPages));
}

// 20000 repeats of a 2-byte character plus x make 60000 bytes. Since 16383 = 5461 × 3, cutting to
// kMaxTextBytes − 1 ends on a whole x rather than inside the next character.
TEST_F(PageRendererTest, APageHoldsWhatASheetCanShow) {
  testsupport::EngineLogCapture log;
  RecordingCanvas canvas;
  // A text of 40,000 characters: cut at a character's end, and the cut logged.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += Sjis("あ") + "x";
  Draw("TEXT;100;100;" + text + ";;10;", canvas);
  ASSERT_EQ(canvas.Calls("TextOut").size(), 1u);
  EXPECT_EQ(canvas.Calls("TextOut")[0].text.size(), kMaxTextBytes - 1) << "no half character";
  EXPECT_NE(log.Text().find("ImageOut.(TEXT):a text of 60000 bytes was cut to 16383"),
            std::string::npos)
      << log.Text();

  // More records than a page may hold: the rest of the page is passed over up to its end.
  canvas.calls.clear();
  std::string page;
  for (size_t i = 0; i < kMaxPageRecords + 10; ++i) page += "LINE;1;1;2;2;\r\n";
  page += "E;\r\nLINE;5;5;6;6;\r\n";
  std::istringstream in(page);
  EXPECT_FALSE(DrawPage(ProcessContext(), PageKind::DAT, in, canvas, {}));
  EXPECT_EQ(canvas.Calls("LineTo").size(), kMaxPageRecords);
  EXPECT_NE(log.Text().find("ImageOut.(PAGE):more than 100000 records"), std::string::npos);
  canvas.calls.clear();
  DrawPage(ProcessContext(), PageKind::DAT, in, canvas, {});
  EXPECT_EQ(canvas.Calls("LineTo").size(), 1u) << "the next page starts where it did";

  // One line of 3 MiB: read to its end, kept up to the line cap.
  std::string longLine = "TEXT;1;1;" + std::string(3 << 20, 'a') + ";\r\nE;\r\n";
  std::istringstream big(longLine);
  std::string line;
  ASSERT_TRUE(ReadLine(big, line));
  EXPECT_EQ(line.size(), kMaxLineBytes);
  ASSERT_TRUE(ReadLine(big, line));
  EXPECT_EQ(line, "E;");
}

// CurrentPageNo picks an entry of PageNumberList from 1, and NumberedPageTotal fills the second
// number. The text ends at PageBangoLeft, so it is drawn at 2000 minus its width of 50 on this
// canvas.
TEST_F(PageRendererTest, PageNumbersAndTheEmptyPageRule) {
  TPAGEBANGO& p = VlmDef().PageBango;
  p.PageBango = true;
  p.PageBangoMode = 2;
  p.PageBangoLeft = 2000;
  p.PageBangoTop = 2900;
  Engine().PageNumberList = {"1", "0", "2"};
  Engine().NumberedPageTotal = 2;
  RecordingCanvas canvas(false, 10);
  Engine().CurrentPageNo = 1;
  Draw("LINE;0;0;1;1;\r\nLINE;0;0;2;2;\r\n", canvas);
  auto t = canvas.Calls("TextOut");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "(1/2)");
  EXPECT_EQ(t[0].args, (std::vector<int32_t>{2000 - 50, 2900})) << "right-aligned";
  canvas.calls.clear();
  Engine().CurrentPageNo = 2;
  // This entry is "0", so the only TextOut call is the page's own x.
  Draw("TEXT;1;1;x;\r\n", canvas);
  EXPECT_EQ(canvas.Calls("TextOut").size(), 1u) << "\"0\": no number on this page";
  canvas.calls.clear();
  Engine().CurrentPageNo = 3;
  // The list says "2", but a page holding a single rule counts as empty and gets no number.
  Draw("LINE;0;0;1;1;\r\n", canvas);
  EXPECT_TRUE(canvas.Calls("TextOut").empty()) << "a page of one rule gets no number";
}
