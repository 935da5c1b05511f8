/*
 * Checks how text-drawing records on a page become calls on a recording canvas: plain, spread and
 * vertical text, wrapped memo boxes, circled characters, and text placed through form variables.
 * Most tests hand a page string to DrawPageText through the fixture's Texts helper and inspect the
 * recorded TextOut calls. Others feed a stream to DrawPage with the process context. The expected
 * coordinates follow from each single-byte character measuring 10 units and a 10-point line
 * measuring 35 units on this canvas.
 */
#include "engine/EngineContext.h"
#include "engine/TextRecords.h"
#include "support/ProcessEngine.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/EngineState.h"
#include "engine/FormVariables.h"
#include "engine/PageRenderer.h"
#include "engine/RecordingCanvas.h"
#include "engine/RunBlock.h"
#include "platform/Cp932.h"
#include "support/EngineFixture.h"
#include "support/TestSystem.h"

using namespace engine;
using platform::Sjis;

namespace {

class TextRecordsTest : public testsupport::EngineFixture {
 protected:
  RecordingCanvas canvas{false, 10};
  // Clears the canvas log before drawing, so the result holds only the TextOut calls of this one
  // page. Several tests call it repeatedly on the same canvas.
  std::vector<CanvasCall> Texts(const std::string& page) {
    canvas.calls.clear();
    DrawPageText(page, canvas);
    return canvas.Calls("TextOut");
  }
};

}  // namespace

TEST_F(TextRecordsTest, LowerCaseKeywordWithDefaults) {
  auto t = Texts("text;100;200;abc");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].args, (std::vector<int32_t>{100, 200}));
  EXPECT_EQ(t[0].text, "abc");
  EXPECT_EQ(t[0].font.face, Sjis("ＭＳ 明朝"));
  // 10 × 254 / 72 is 35.27, so the height is -35.
  EXPECT_EQ(t[0].font.height, -35) << "10 points at 254 dpi";
  EXPECT_EQ(t[0].font.colour, 0);
  EXPECT_FALSE(t[0].opaque);
  EXPECT_FALSE(canvas.CurrentFont().bold);
}

TEST_F(TextRecordsTest, Alignment) {
  // ABCDE measures 5 × 10 = 50, so right alignment starts it at 1000 − 50. Centring starts it at
  // 1000 − 25 = 975. Only the upper-case word or the number 2 selects right alignment; "right"
  // falls back to the left-aligned default.
  EXPECT_EQ(Texts("TEXT;1000;0;ABCDE;;10;;;;RIGHT;")[0].args[0], 950) << "ends at x";
  EXPECT_EQ(Texts("TEXT;1000;0;ABCDE;;10;;;;right;")[0].args[0], 1000) << "exact words";
  EXPECT_EQ(Texts("TEXT;1000;0;ABCDE;;10;;;;CENTER;")[0].args[0], 975);
  EXPECT_EQ(Texts("TEXT;1000;0;ABCDE;;10;;;;2;")[0].args[0], 950);
}

TEST_F(TextRecordsTest, CentringFlag) {
  // x becomes 1000 − 10 / 2 = 995 and y becomes 500 less half of the 35-unit height, 483.
  auto t = Texts("TEXT;1000;500;AB;;10;;;;LEFT;0;1;");
  EXPECT_EQ(t[0].args, (std::vector<int32_t>{995, 483}))
      << "x is the first character's centre, y the middle of the characters";
}

TEST_F(TextRecordsTest, TabLinesAndBackgrounds) {
  // Each tab starts a new line of 35 units, so two tabs put b at 100 + 2 × 35 = 170. Only the
  // colour value makes the background opaque; "ON" and 15 leave it transparent.
  auto t = Texts("TEXT;10;100;a\t\tb;;10;;;16777215;");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].args, (std::vector<int32_t>{10, 100}));
  EXPECT_EQ(t[1].args, (std::vector<int32_t>{10, 170})) << "b on the third line";
  EXPECT_TRUE(t[0].opaque);
  EXPECT_EQ(t[0].background, 16777215);
  EXPECT_FALSE(Texts("TEXT;10;100;a;;10;;;ON;")[0].opaque);
  EXPECT_FALSE(Texts("TEXT;10;100;a;;10;;;15;")[0].opaque);
}

TEST_F(TextRecordsTest, StylesAndDoubleUnderline) {
  // Lower-case "bu" gives bold and underline, while "UB" does not give bold.
  auto bu = Texts("TEXT;10;100;a;;10;bu;");
  EXPECT_TRUE(bu[0].font.bold);
  EXPECT_TRUE(bu[0].font.underline);
  EXPECT_FALSE(Texts("TEXT;10;100;a;;10;UB;")[0].font.bold);
  // A double underline is drawn as a run of spaces as long as the text, underlined 4 units lower,
  // before the text itself.
  auto du = Texts("TEXT;10;100;abc;;10;DU;");
  ASSERT_EQ(du.size(), 2u);
  EXPECT_EQ(du[0].text, "   ") << "the second rule first";
  EXPECT_EQ(du[0].args, (std::vector<int32_t>{10, 104}));
  EXPECT_TRUE(du[0].font.underline);
  EXPECT_EQ(du[1].text, "abc");
}

TEST_F(TextRecordsTest, TextAfterBpUsesTheNewOrigin) {
  // BP moves the origin, so later TEXT coordinates are offsets: 500 + 10 = 510 on both axes.
  auto t = Texts("BP;500;500;\r\nTEXT;10;10;x;");
  EXPECT_EQ(t[0].args, (std::vector<int32_t>{510, 510}));
}

TEST_F(TextRecordsTest, UTextSpreadsCharacters) {
  // The pitch is the span less the last character's width, divided by the bytes before it: (300 −
  // 10) / 2 = 145, giving 100, 245 and 390.
  auto t = Texts("UTEXT;100;0;ABC;;10;;;;;300;");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].args[0], 100);
  EXPECT_EQ(t[1].args[0], 245) << "100 + (300 - width(C)) / 2";
  EXPECT_EQ(t[2].args[0], 390);
  // For 日本 the pitch is (300 − 20) / 2 = 140, because the first character counts as two bytes.
  auto wide = Texts("UTEXT;100;0;" + Sjis("日本") + ";;10;;;;;300;");
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[1].args[0], 100 + 2 * 140) << "a double-byte character takes two steps";
  // With a single character there is nothing to spread. RIGHT ends it at x = 100, so it starts at
  // 90.
  auto single = Texts("UTEXT;100;0;A;;10;;;;RIGHT;300;");
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].args[0], 90) << "one character: aligned";
}

TEST_F(TextRecordsTest, FontHeightWithSizeFactor) {
  // 10 points at 600 dpi: 6000 / 72 is 83.3, so the height is -83. SizeFactorV scales the product
  // by a factor in thousandths, and 1000 gives the unscaled height back.
  EXPECT_EQ(TextFontHeight(Engine(), 10, 600), -83);
  Engine().SizeFactorV = 865;
  EXPECT_EQ(TextFontHeight(Engine(), 10, 600), -72) << "rnd(10 * 600 * 0.865) div 72";
  Engine().SizeFactorV = 1000;
  EXPECT_EQ(TextFontHeight(Engine(), 10, 600), -83);
}

TEST_F(TextRecordsTest, VerticalText) {
  // Vertical text steps down by the line height instead of across: (300 − 35) / 2 = 132.5 rounds
  // to 132, so the y values are 100, 232 and 364.
  auto t = Texts("VTEXT;100;100;ABC;;10;;;;;300;");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].args, (std::vector<int32_t>{100, 100}));
  EXPECT_EQ(t[1].args, (std::vector<int32_t>{100, 232}))
      << "pitch rnd((300 - 35) / 2), halves to even";
  EXPECT_EQ(t[2].args[1], 364);
  auto bar = Texts("VTEXT;100;100;" + Sjis("データ") + ";;10;;;;;300;");
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(bar[1].text, Sjis("一")) << "the long-vowel mark stands upright";
  EXPECT_EQ(bar[1].font.face, "@" + Sjis("ＭＳ 明朝"));
  EXPECT_EQ(bar[2].font.face, Sjis("ＭＳ 明朝"));
  // A 10-unit span cannot hold the characters, so the whole string comes out as one horizontal
  // TextOut.
  EXPECT_EQ(Texts("VTEXT;100;100;AB;;10;;;;;10;").size(), 1u) << "no room: drawn across";
}

// Vertical writing turns brackets and dashes, stands the long-vowel mark upright, and sets
// small kana and the stops towards the upper right of their cells.
TEST_F(TextRecordsTest, VerticalTextTurnsWhatVerticalWritingTurns) {
  auto t = Texts("VTEXT;100;100;" + Sjis("（ア）ーァ、") + ";;10;;;;;600;");
  ASSERT_EQ(t.size(), 6u);
  const std::string vertical = "@" + Sjis("ＭＳ 明朝");
  EXPECT_EQ(t[0].font.face, vertical) << "（";
  EXPECT_EQ(t[0].text, Sjis("（"));
  EXPECT_EQ(t[1].font.face, Sjis("ＭＳ 明朝")) << "ア stays upright in the face";
  EXPECT_EQ(t[2].font.face, vertical) << "）";
  EXPECT_EQ(t[3].text, Sjis("一")) << "ー as 一 in the vertical face";
  EXPECT_EQ(t[3].font.face, vertical);
  EXPECT_GT(t[3].font.height, t[0].font.height) << "a point smaller";
  // The 20-unit width of a double-byte character, divided down, gives the rightward shift: 20 / 6
  // = 3 units for ァ and 20 / 2 = 10 units for 、.
  EXPECT_EQ(t[4].args[0], t[1].args[0] + 20 / 6) << "ァ moves right";
  EXPECT_EQ(t[5].args[0], t[1].args[0] + 20 / 2) << "、 moves right";
}

// A MEMO of one long line wraps with work in proportion to its length: the text measured in
// all is a small multiple of the text (measuring every prefix of every line would be ~50x).
TEST_F(TextRecordsTest, ALongMemoIsMeasuredInLinearWork) {
  // Counts the bytes of every string measured, so the test can bound the total measuring work.
  struct MeasuringCanvas : RecordingCanvas {
    size_t measured = 0;
    int32_t TextWidth(const std::string& text) override {
      measured += text.size();
      return RecordingCanvas::TextWidth(text);
    }
  } measuring;
  const std::string text(16000, 'x');
  // A 1000-unit box holds 100 characters a line, so 16000 characters make 160 lines. The bound 12
  // × 16000 fails if each line is found by remeasuring growing prefixes.
  std::istringstream memo("MEMO;0;0;1000;100000;" + text + ";0;;10;;;");
  DrawPage(ProcessContext(), PageKind::DAT, memo, measuring, {});
  const auto lines = measuring.Calls("TextOut");
  ASSERT_EQ(lines.size(), 160u) << "100 characters a line";
  EXPECT_EQ(lines.back().text, std::string(100, 'x'));
  EXPECT_LT(measuring.measured, 12 * text.size()) << measuring.measured;
}

TEST_F(TextRecordsTest, MemoWrapsInsideItsBox) {
  canvas.calls.clear();
  // Field order: box, text, frame, face, size, style, colour.
  std::istringstream memo("MEMO;100;100;160;300;ABCDEFGHIJ;0;;10;;;");
  DrawPage(ProcessContext(), PageKind::DAT, memo, canvas, {});
  auto frame = canvas.Calls("Rectangle");
  ASSERT_EQ(frame.size(), 1u);
  // The frame is the box grown by 5 units on every side.
  EXPECT_EQ(frame[0].args, (std::vector<int32_t>{95, 95, 165, 305}));
  auto lines = canvas.Calls("TextOut");
  ASSERT_EQ(lines.size(), 2u) << "60 units take 6 characters; the third line would not fit";
  EXPECT_EQ(lines[0].text, "ABCDEF");
  EXPECT_EQ(lines[1].text, "GHIJ");
  // The second line sits one 35-unit line height plus a 4-unit gap below the first.
  EXPECT_EQ(lines[1].args[1], 100 + 35 + 4);
  // A frame value of -1 suppresses the Rectangle; 0 draws it.
  std::istringstream noFrame("MEMO;100;100;160;300;AB;-1;;10;;;");
  canvas.calls.clear();
  DrawPage(ProcessContext(), PageKind::DAT, noFrame, canvas, {});
  EXPECT_TRUE(canvas.Calls("Rectangle").empty());
}

// A record written without a size is readable: the platform's default size, 12 points.
TEST_F(TextRecordsTest, RecordsWithoutASizeDrawAtTheDefaultSize) {
  const int32_t twelvePoints = -42;  // 12 x 254 / 72, rounded
  // The size field is empty in the first MEMO, 0 in the second and empty in MARUMOJI, and each
  // falls back to 12 points.
  for (const char* record : {"MEMO;100;100;2000;800;AB;-1;;;;;",
                             "MEMO;100;100;2000;800;AB;-1;;0;;;", "MARUMOJI;500;500;100;A;;0;;"}) {
    canvas.calls.clear();
    std::istringstream in(record);
    DrawPage(ProcessContext(), PageKind::DAT, in, canvas, {});
    auto texts = canvas.Calls("TextOut");
    ASSERT_FALSE(texts.empty()) << record;
    EXPECT_EQ(texts[0].font.height, twelvePoints) << record;
  }
  canvas.calls.clear();
  // SLINE also measures its spacing at the default size. At 12 points "000" is wider than 30
  // units, so the rule ends left of 970.
  std::istringstream sline("SLINE;1000;100;200;1;1;0;0;;;");
  DrawPage(ProcessContext(), PageKind::DAT, sline, canvas, {});
  auto rules = canvas.Calls("LineTo");
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_LT(rules[0].args[0], 1000 - 30) << "spaced by the width of \"000\" at 12 points";
}

TEST_F(TextRecordsTest, CircledCharacter) {
  canvas.calls.clear();
  std::istringstream in("MARUMOJI;500;500;100;A;;10;B;");
  DrawPage(ProcessContext(), PageKind::DAT, in, canvas, {});
  auto circle = canvas.Calls("Ellipse");
  ASSERT_EQ(circle.size(), 1u);
  // The diameter of 100 around the centre 500,500 gives the bounding box 450–550. Style B doubles
  // the pen width.
  EXPECT_EQ(circle[0].args, (std::vector<int32_t>{450, 450, 550, 550}));
  EXPECT_EQ(circle[0].pen.width, 2) << "bold doubles the circle's pen";
  EXPECT_EQ(circle[0].brush.style, BrushStyle::Clear);
  auto text = canvas.Calls("TextOut");
  // x is 500 less half the 10-unit character width.
  EXPECT_EQ(text[0].args, (std::vector<int32_t>{495, 482}));
}

TEST_F(TextRecordsTest, FormVariablesFilledByAtRecords) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "v.vlf", "&;0;0;" + Sjis("行間") +
                                            ";;;;;;;50;\r\n&;100;500;name;;12;B;" + Sjis("赤") +
                                            ";;RIGHT;0;0;0;\r\n&;100;800;once;;10;;;;;0;1;\r\n"
                                            "$;1;2;sum;\r\nE;\r\n&;7;7;second;\r\n");
  // The offsets 10 and 20 are added to every variable's x and y, so name lands at 110,520. A
  // record starting with E begins the next form page, which is why "second" is in Variables[1].
  // Names are stored upper case.
  ASSERT_TRUE(HensuuYomikomi(dir / "v.vlf", 10, 20, 1.0, 1.0));
  EXPECT_EQ(Engine().FormPageCount, 1);
  EXPECT_EQ(FormFields().Variables[0][0].Width, 50);
  EXPECT_EQ(FormFields().Variables[0][1].Name, "NAME");
  EXPECT_EQ(FormFields().Variables[0][1].X, 110) << "the placing offset is added";
  EXPECT_EQ(FormFields().Variables[0][1].Color, 255);
  EXPECT_EQ(FormFields().Variables[1][1].Name, "SECOND");
  EXPECT_EQ(FormFields().Totals[0][1].Name, "SUM");

  auto t =
      Texts("@;name;A;\r\n@;Name;B;\r\n@;NAME;C;\r\n@;missing;X;\r\n@;once;1;\r\n@;once;2;\r\n");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].args, (std::vector<int32_t>{100, 520})) << "right-aligned at x 110";
  EXPECT_EQ(t[1].args[1], 570);
  EXPECT_EQ(t[2].args[1], 620);
  EXPECT_EQ(t[0].font.colour, 255);
  EXPECT_TRUE(t[0].font.bold);
  EXPECT_EQ(t[0].font.height, -42) << "the variable's 12 points";
  EXPECT_EQ(t[3].text, "1") << "Once: only the first reference of a page";

  auto again = Texts("@;name;A;\r\n");
  EXPECT_EQ(again[0].args[1], 520) << "counts start again on each page";
}
