/*
 * Tests the print-file primitives. ReadLine splits on CR LF. RecordCursor walks the semicolon
 * fields of one record. ParseIntField reads decimal or $-hex integers with a fallback. IsPageEnd
 * and IsPrintFileMagic recognise page ends and the file's first line. HeaderValue reads *KEY=
 * lines. The colour, style, alignment and definition parsers turn field text into values.
 */
#include "engine/PrintFile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/Cp932.h"
#include "support/TestSystem.h"

using namespace engine;
using platform::Sjis;

TEST(PrintFile, LinesEndWithCrLfAndALastLineWithoutOneCounts) {
  // A line without CR LF is returned whole, both mid-file and at the end.
  std::istringstream in("TEXT;1;2;a;\r\nE;\r\nLINE;1;2;3;4\r\nlast");
  std::vector<std::string> lines;
  std::string line;
  while (ReadLine(in, line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"TEXT;1;2;a;", "E;", "LINE;1;2;3;4", "last"}));
  std::istringstream ended("E;\r\n");
  int count = 0;
  while (ReadLine(ended, line)) ++count;
  // A closing CR LF must not produce a trailing empty line.
  EXPECT_EQ(count, 1) << "a line end at the very end adds no line";
}

TEST(PrintFile, RecordSyntax) {
  // FirstField upper-cases the keyword, and reads past the last field give an empty text or the
  // default passed in.
  RecordCursor lower("text;100;200;" + Sjis("請求書"));
  EXPECT_EQ(lower.FirstField(), "TEXT") << "keywords are case-insensitive";
  EXPECT_EQ(lower.NextInt(), 100);
  EXPECT_EQ(lower.NextInt(), 200);
  EXPECT_EQ(lower.NextField(), Sjis("請求書"));
  EXPECT_EQ(lower.NextField(), "") << "missing fields are empty";
  EXPECT_EQ(lower.NextInt(10), 10) << "and take their defaults";

  RecordCursor noSemicolon("LINE;10;20;30;40;2;0;" + Sjis("赤"));
  RecordCursor withSemicolon("LINE;10;20;30;40;2;0;" + Sjis("赤") + ";");
  // A trailing semicolon adds no empty field. FieldCount counts the seven fields after the
  // keyword.
  EXPECT_EQ(noSemicolon.FieldCount(), withSemicolon.FieldCount());
  EXPECT_EQ(noSemicolon.FieldCount(), 7u);

  // Double quotes inside a field are dropped, so a"b"c reads as abc.
  RecordCursor quotes("TEXT;1;1;a\"b\"c;");
  quotes.FirstField();
  quotes.NextField();
  quotes.NextField();
  EXPECT_EQ(quotes.NextField(), "abc");

  RecordCursor rewind("BOX;1;2;");
  rewind.FirstField();
  rewind.NextField();
  EXPECT_EQ(rewind.FirstField(), "BOX");
  EXPECT_EQ(rewind.NextField(), "1") << "FirstField rewinds the cursor";
}

TEST(PrintFile, IntegerFields) {
  // A $ prefix means hex, a leading + is allowed, and outer spaces are trimmed. Empty text,
  // letters, decimals, a lone $, values outside int32 and a doubled sign all give the fallback 99.
  // INT32_MIN is accepted although 2147483648 is not.
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {{"42", 42},   {"-7", -7},         {"+3", 3},
               {"$FF", 255}, {"$0000FF", 255},   {"$C0C0C0", 12632256},
               {"", 99},     {"abc", 99},        {"1.5", 99},
               {"$", 99},    {"2147483648", 99}, {"-2147483648", INT32_MIN},
               {" 12 ", 12}, {"--1", 99}};
  for (const Case& c : cases) EXPECT_EQ(ParseIntField(c.text, 99), c.expected) << c.text;
}

// A page end is E; at the line start in either case, and text after it is allowed. A bare E or a
// keyword starting with E is not a page end. The magic needs the full run of stars.
TEST(PrintFile, PageEndsAndMagic) {
  EXPECT_TRUE(IsPageEnd("E;"));
  EXPECT_TRUE(IsPageEnd("e;"));
  EXPECT_TRUE(IsPageEnd("E;extra"));
  EXPECT_FALSE(IsPageEnd("E"));
  EXPECT_FALSE(IsPageEnd("ELINE;1;2;3;4;"));
  EXPECT_TRUE(IsPrintFileMagic("*VELLOMAR*************************"));
  EXPECT_FALSE(IsPrintFileMagic("*VELLOMAR"));
  EXPECT_FALSE(IsPrintFileMagic("TEXT;1;1;x;"));
}

// Values are trimmed, the first matching line wins, keys are case-sensitive, and a missing or
// empty key gives "". ParseIntField then falls back to 9 for the empty PAPERSIZE.
TEST(PrintFile, HeaderValuesByKey) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "a.vlm",
                         "*VELLOMAR*****\r\n*PAPERSIZE=\r\n*TITLE=  " + Sjis("チェックリスト") +
                             "  \r\n*ORIENTATION=1\r\n*orientation=0\r\nE;\r\n*TITLE=second\r\n");
  EXPECT_EQ(HeaderValue(dir / "a.vlm", "*PAPERSIZE="), "");
  EXPECT_EQ(ParseIntField(HeaderValue(dir / "a.vlm", "*PAPERSIZE="), 9), 9);
  EXPECT_EQ(HeaderValue(dir / "a.vlm", "*TITLE="), Sjis("チェックリスト")) << "the first line wins";
  EXPECT_EQ(HeaderValue(dir / "a.vlm", "*ORIENTATION="), "1") << "keys are case-sensitive";
  EXPECT_EQ(HeaderValue(dir / "a.vlm", "*FORMFILE="), "");
  // The same lookup also works over lines already read with ReadAllLines.
  EXPECT_EQ(HeaderValue(ReadAllLines(dir / "a.vlm"), "*TITLE="), Sjis("チェックリスト"));
}

TEST(PrintFile, ColourWordsAndNumbers) {
  struct Case {
    std::string field;
    ColourField::Kind kind;
    int32_t number;
  } cases[] = {
      {Sjis("黒"), ColourField::Palette, 0},  {Sjis("赤"), ColourField::Palette, 9},
      {Sjis("黄"), ColourField::Palette, 15}, {"9", ColourField::Palette, 9},
      {"16", ColourField::System, 1},         {"35", ColourField::System, 20},
      {"$0000FF", ColourField::Value, 255},   {"36", ColourField::Value, 36},
      {"-5", ColourField::Value, -5},         {Sjis("薄網掛"), ColourField::Setting, 40},
      {"41", ColourField::Setting, 41},       {"ucolor2", ColourField::Setting, 43},
      {"red", ColourField::Black, 0},         {"", ColourField::Black, 0},
  };
  for (const Case& c : cases) {
    ColourField f = ClassifyColour(c.field);
    EXPECT_EQ(f.kind, c.kind) << c.field;
    EXPECT_EQ(f.number, c.number) << c.field;
  }
  EXPECT_EQ(ClassifyColour("OcrGreen").setting, ColourSetting::OcrGreen);
  // Colours are packed as red + 256 × green + 65536 × blue, so 255 is pure red and 255 × 65536 is
  // pure blue.
  EXPECT_EQ(PaletteColour(9), 255);
  EXPECT_EQ(PaletteColour(8), 192 + 256 * 192 + 65536 * 192);
  EXPECT_EQ(PaletteColour(11), 255 * 65536);
}

TEST(PrintFile, StylesAlignmentsAndPenStyles) {
  // Only the spellings StyleOf recognises set flags: BU does, but UB is plain.
  EXPECT_EQ(StyleOf("BU"), (FontStyle{true, false, true, false, false}));
  EXPECT_EQ(StyleOf("UB"), FontStyle{}) << "other orders are plain";
  EXPECT_EQ(StyleOf("BIS"), (FontStyle{true, true, false, true, false}));
  EXPECT_EQ(StyleOf("DU"), (FontStyle{false, false, true, false, true}));
  EXPECT_EQ(StyleOf(""), FontStyle{});
  EXPECT_EQ(AlignmentOf("CENTER"), Alignment::Center);
  EXPECT_EQ(AlignmentOf("1"), Alignment::Center);
  EXPECT_EQ(AlignmentOf("RIGHT"), Alignment::Right);
  EXPECT_EQ(AlignmentOf("2"), Alignment::Right);
  // Alignment words must match exactly, and anything else is Left.
  EXPECT_EQ(AlignmentOf("right"), Alignment::Left) << "exact match";
  EXPECT_TRUE(IsValidPenStyle(6));
  EXPECT_FALSE(IsValidPenStyle(7));
  EXPECT_TRUE(IsValidFillStyle(7));
  EXPECT_FALSE(IsValidFillStyle(-1));
}

TEST(PrintFile, FormDefinitionLines) {
  // The two extra arguments offset x and y (100 + 10, 200 + 20). The name and style are
  // upper-cased, an empty face takes the default face, and size 0 becomes 12.
  auto v = ParseDefinition("&;100;200;name;;0;bu;" + Sjis("赤") + ";;RIGHT;300;1;0;", 10, 20);
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->total);
  EXPECT_EQ(v->x, 110);
  EXPECT_EQ(v->y, 220);
  EXPECT_EQ(v->name, "NAME");
  EXPECT_EQ(v->face, Sjis("ＭＳ 明朝"));
  EXPECT_EQ(v->size, 12) << "size 0 is stored as 12";
  EXPECT_EQ(v->style, "BU");
  EXPECT_EQ(v->alignment, "RIGHT");
  EXPECT_EQ(v->width, 300);
  EXPECT_TRUE(v->once);
  EXPECT_FALSE(v->centred);
  EXPECT_FALSE(v->IsLinePitch());
  // A definition with this name is a line pitch, and its pitch is held in width.
  auto pitch = ParseDefinition("&;0;0;" + Sjis("行間") + ";;;;;;;45;");
  ASSERT_TRUE(pitch);
  EXPECT_TRUE(pitch->IsLinePitch());
  EXPECT_EQ(pitch->width, 45);
  auto total = ParseDefinition("$;1;2;sum;");
  ASSERT_TRUE(total);
  EXPECT_TRUE(total->total);
  // Only & and $ lines are definitions, so a drawing record gives no value.
  EXPECT_FALSE(ParseDefinition("TEXT;1;2;x;"));
}
