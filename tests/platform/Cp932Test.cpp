#include "platform/Cp932.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/Hex.h"

using namespace platform;
using testsupport::FromHex;

TEST(Cp932, LiteralHelperGivesExactBytes) {
  struct Case {
    const char* utf8;
    const char* hex;
  } cases[] = {
      {"～", "8160"},  // U+FF5E, the wave dash of the system's period texts
      {"Ⅲ", "8756"},   // NEC special character
      {"①", "8740"},         {"※", "81a6"},
      {"･", "a5"},            // half-width middle dot of "印刷･プレビュー"
      {"表", "955c"},         // trail byte 0x5C
      {"ABC\\", "4142435c"},  // backslash stays 0x5C
  };
  for (const Case& c : cases) EXPECT_EQ(Sjis(c.utf8), FromHex(c.hex)) << c.utf8;
}

TEST(Cp932, RoundTripKeepsJapaneseText) {
  const std::string text = "株式会社 山田商店　令和５年４月１日～令和６年３月３１日";
  EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(text)), text);
}

TEST(Cp932, WaveDashVariantsMapOntoOneByteSequence) {
  EXPECT_EQ(Cp932ToUtf8(FromHex("8160")), "～");
  EXPECT_EQ(Utf8ToCp932("〜"), FromHex("8160"));
}

TEST(Cp932, UnconvertibleCharactersAreReplacedNotDropped) {
  EXPECT_EQ(Utf8ToCp932("a😀b"), "a?b");
  EXPECT_EQ(Cp932ToUtf8(std::string("a\x81", 2)), "a\xEF\xBF\xBD");
}

TEST(Cp932, LiteralWithoutCp932FormIsAProgrammingError) {
  EXPECT_THROW(Sjis("😀"), std::logic_error);
}

TEST(Cp932, UpperAsciiLeavesTrailBytesAlone) {
  // "ヂ" is 0x83 0x61: its trail byte is an 'a' that must not become 'A'.
  std::string mixed = "c:\\" + Sjis("ヂ") + "data";
  EXPECT_EQ(UpperAscii(mixed), "C:\\" + Sjis("ヂ") + "DATA");
  EXPECT_TRUE(SameTextAscii("Application", "APPLICATION"));
  EXPECT_FALSE(SameTextAscii(Sjis("ヂ"), Sjis("ヂ").substr(0, 1) + "A"));
}
