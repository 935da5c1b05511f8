/*
 * Checks how a print file is split into pages. CountPages counts page-end records plus one and,
 * when asked, rebuilds the engine's page-number list. SkipToPage moves a stream to a page,
 * wrapping around form files. PageOrientations and ScanPageMap give each page's orientation, and
 * ScanPageMap also gives each page's byte start. SetPageNumberTotals and FormPageOf join form and
 * document page counts. The randomized tests compare the fast counters and the page map with a
 * plain ReadLine and IsPageEnd pass, so both must agree on line ends, case and near-miss records.
 */
#include "engine/EngineContext.h"
#include "engine/PageLocation.h"
#include "support/ProcessEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "engine/EngineState.h"
#include "engine/PageScan.h"
#include "engine/PrintFile.h"
#include "engine/RunBlock.h"
#include "platform/Cp932.h"
#include "support/EngineFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"

using namespace engine;

// Each test gets its own temporary directory and scripted dialogs that record each message in
// shown instead of displaying it.
class PageLocationTest : public testsupport::EngineFixture {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedScriptedDialogs dialogs;
  // Writing the same name again replaces the file, which the randomized tests rely on in every
  // round.
  std::string File(const std::string& name, const std::string& text) {
    testsupport::WriteFile(dir / name, text);
    return dir / name;
  }
};

// The false argument leaves the page-number list alone, as the last check of the next test shows.
TEST_F(PageLocationTest, PagesArePageEndsPlusOne) {
  EXPECT_EQ(CountPages(ProcessContext(), File("a.vlm", "TEXT;1;1;a;\r\nLINE;1;1;2;2;"), false), 1);
  EXPECT_EQ(CountPages(ProcessContext(),
                       File("b.vlm", "TEXT;1;1;a;\r\nE;\r\nTEXT;1;1;b;\r\nE;\r\n"), false),
            3)
      << "a last page-end adds an empty page";
  // With no page end a file has one page. Here one lower-case page end makes two.
  EXPECT_EQ(CountPages(ProcessContext(), File("c.vlm", "e;\r\n"), false), 2) << "upper-cased test";
}

// With numbering on, the five pages hold two texts, one orientation record only, one lone rule,
// nothing, and a text with a rule. Only the first and last count as having content, so they get
// "1" and "2" and the others get "0".
TEST_F(PageLocationTest, PageNumbersSkipPagesWithoutContent) {
  VlmDef().PageBango.PageBango = true;
  std::string path = File("n.vlm",
                          "TEXT;1;1;a;\r\nTEXT;1;2;b;\r\nE;\r\nORIENTATION;1;\r\nE;\r\n"
                          "LINE;1;2;3;4;\r\nE;\r\nE;\r\nTEXT;1;1;x;\r\nLINE;1;2;3;4;\r\n");
  EXPECT_EQ(CountPages(ProcessContext(), path, true), 5);
  EXPECT_EQ(Engine().PageNumberList, (std::vector<std::string>{"1", "0", "0", "0", "2"}));
  EXPECT_EQ(Engine().NumberedPageTotal, 2);
  // With false the list is not rebuilt, so the marker value must survive.
  Engine().PageNumberList = {"keep"};
  CountPages(ProcessContext(), path, false);
  EXPECT_EQ(Engine().PageNumberList, std::vector<std::string>{"keep"}) << "only a rebuild";
}

// A missing file still counts as one page, and the message names the path in angle brackets. An
// empty name gives no message, and a missing file gives no orientations at all.
TEST_F(PageLocationTest, MissingFileSaysSoAndCountsOnePage) {
  EXPECT_EQ(CountPages(ProcessContext(), dir / "none.vlm", true), 1);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text,
            "<" + dir / "none.vlm" + ">" + platform::Sjis(" が見つかりません。"));
  EXPECT_EQ(CountPages(ProcessContext(), "", false), 1);
  EXPECT_EQ(dialogs.shown.size(), 1u) << "an empty name is quiet";
  EXPECT_TRUE(PageOrientations(dir / "none.vlm", 0).empty());
}

// The third argument marks a form file, which wraps. This form has 2 pages, so page 4 lands on its
// page 2 after one full cycle.
TEST_F(PageLocationTest, SkipToPage) {
  std::ifstream form(File("f.vlf", "A;\r\nE;\r\nB;\r\n"), std::ios::binary);
  EXPECT_TRUE(SkipToPage(form, 1, false));
  EXPECT_EQ(form.tellg(), 0) << "page 1 needs no reading";
  EXPECT_TRUE(SkipToPage(form, 4, true));
  std::string line;
  ASSERT_TRUE(ReadLine(form, line));
  EXPECT_EQ(line, "B;") << "form page 2 after one wrap";

  std::ifstream doc(File("d.vlm", "A;\r\nE;\r\nB;\r\n"), std::ios::binary);
  EXPECT_TRUE(SkipToPage(doc, 2, false));
  ASSERT_TRUE(ReadLine(doc, line));
  EXPECT_EQ(line, "B;");
  // clear() resets whatever state reading left on the stream so that seekg can rewind it.
  doc.clear();
  doc.seekg(0);
  EXPECT_FALSE(SkipToPage(doc, 3, false)) << "the file ends first";
}

// The star header line does not set an orientation. Page 2's lower-case record gives 1. Page 3's
// unreadable value and page 1's missing record both take the default passed as the second
// argument.
TEST_F(PageLocationTest, OrientationsPerPage) {
  std::string path = File("o.vlm",
                          "*ORIENTATION=1\r\nTEXT;1;1;a;\r\nE;\r\norientation;1;\r\nE;\r\n"
                          "ORIENTATION;x;\r\n");
  EXPECT_EQ(PageOrientations(path, 0), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(PageOrientations(path, 1), (std::vector<int32_t>{1, 1, 1}));
}

// The counts fit the document's pages rounded up to whole form cycles. Five pages against a 2-page
// form make three cycles, which is 6, and 2 pages against a 3-page form make 3.
TEST_F(PageLocationTest, PreviewPageCountFromBothFiles) {
  std::string twoForms = File("2.vlf", "A;\r\nE;\r\nB;\r\n");
  std::string threeForms = File("3.vlf", "A;\r\nE;\r\nB;\r\nE;\r\nC;\r\n");
  std::string fiveDoc = File("5.vlm", "E;\r\nE;\r\nE;\r\nE;\r\n");
  std::string twoDoc = File("2.vlm", "E;\r\n");
  SetPageNumberTotals(ProcessContext(), twoForms, fiveDoc);
  EXPECT_EQ(Engine().PreviewPageCount, 6);
  EXPECT_EQ(Engine().PreviewPage, 1);
  SetPageNumberTotals(ProcessContext(), threeForms, twoDoc);
  EXPECT_EQ(Engine().PreviewPageCount, 3);
  SetPageNumberTotals(ProcessContext(), "", fiveDoc);
  EXPECT_EQ(Engine().PreviewPageCount, 5) << "no form counts as one page";
}

// Every case fits a zero-based (first − 1) modulo (second + 1). For example, FormPageOf(4, 1)
// gives 3 mod 2 = 1, and FormPageOf(7, 5) gives 6 mod 6 = 0.
TEST_F(PageLocationTest, FormPagesCycle) {
  EXPECT_EQ(FormPageOf(1, 0), 0);
  EXPECT_EQ(FormPageOf(3, 0), 0);
  EXPECT_EQ(FormPageOf(3, 1), 0);
  EXPECT_EQ(FormPageOf(4, 1), 1);
  EXPECT_EQ(FormPageOf(7, 5), 0);
}

TEST_F(PageLocationTest, PaperDimensions) {
  EXPECT_EQ(PaperDimensions(ProcessContext(), 9).width, 210);
  EXPECT_EQ(PaperDimensions(ProcessContext(), 13).height, 257);
  EXPECT_FALSE(Engine().PaperFallback);
  // The unlisted code 70 falls back to the printable-area hook and sets PaperFallback. The width
  // comes straight from the hook, but the height does not.
  ProcessContext().printableArea = ([] { return PaperSizeMm{200, 287}; });
  PaperSizeMm other = PaperDimensions(ProcessContext(), 70);
  EXPECT_TRUE(Engine().PaperFallback);
  EXPECT_EQ(other.width, 200);
  EXPECT_EQ(other.height, 307);
  // Puts the printable-area hook back to a 210 by 297 area for the tests that follow.
  ProcessContext().printableArea = ([] { return PaperSizeMm{210, 297}; });
}

TEST_F(PageLocationTest, FastPageCountAgreesWithLineByLineReading) {
  // A fixed seed keeps each failing text reproducible. Texts run from 0 to 199 characters, built
  // from page-end letters, separators and bare CR or LF.
  std::mt19937 random(7);
  const char alphabet[] = {'E', 'e', ';', '\r', '\n', 'x', 'L'};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) text += alphabet[random() % sizeof alphabet];
    std::istringstream in(text);
    // The reference count starts at one page and adds one for each line that IsPageEnd accepts.
    int32_t expected = 1;
    std::string line;
    while (ReadLine(in, line)) expected += IsPageEnd(line) ? 1 : 0;
    EXPECT_EQ(CountPages(ProcessContext(), File("r.vlm", text), false), expected)
        << testing::PrintToString(text);
  }
}

// The page map finds each page where SkipToPage leaves the file, and gives each page the
// orientation that reading the records line by line gives it.
TEST_F(PageLocationTest, PageMapAgreesWithReadingLineByLine) {
  std::mt19937 random(11);
  // The pieces mix real page ends with near misses: a bare E, a quoted E, a star line, and stray
  // quotes or line ends. They also mix valid and unreadable orientation records.
  const std::string pieces[] = {"E;",
                                "e;",
                                "E",
                                "\"E\";",
                                ";",
                                "\r",
                                "\n",
                                "\r\n",
                                "x",
                                "O",
                                "*E;",
                                "\"",
                                "ORIENTATION;1;",
                                "orientation;x;",
                                "TEXT;1;1;a;"};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    const std::string path = File("m.vlm", text);
    PageMap map;
    ASSERT_TRUE(ScanPageMap(path, 0, map));
    EXPECT_EQ(static_cast<int32_t>(map.starts.size()), CountPages(ProcessContext(), path, false));
    // Page count + 1 is also tried, and SkipToPage must report it as not found.
    for (size_t n = 1; n <= map.starts.size() + 1; ++n) {
      std::istringstream in(text);
      const bool found = SkipToPage(in, static_cast<int32_t>(n), false);
      EXPECT_EQ(found, n <= map.starts.size()) << testing::PrintToString(text) << " page " << n;
      if (found && n <= map.starts.size()) {
        in.clear();
        const auto at = in.tellg();
        // A position of -1 from tellg is taken as the end of the text.
        EXPECT_EQ(static_cast<uint64_t>(at < 0 ? text.size() : static_cast<size_t>(at)),
                  map.starts[n - 1])
            << testing::PrintToString(text) << " page " << n;
      }
    }
    std::vector<int32_t> expected;
    std::istringstream in(text);
    std::string line;
    int32_t current = 0;
    while (ReadLine(in, line)) {
      // Star lines are headers and never records, so they neither set an orientation nor end a
      // page.
      if (!line.empty() && line[0] == '*') continue;
      RecordCursor r(line);
      const std::string& keyword = r.FirstField();
      if (keyword == "ORIENTATION") current = r.NextInt(0);
      // A page end closes the current page with its orientation and resets the next page to the
      // default 0, which is the value passed to ScanPageMap.
      if (keyword == "E") {
        expected.push_back(current);
        current = 0;
      }
    }
    // The last page has no page end after it, so it is pushed once the loop ends.
    expected.push_back(current);
    EXPECT_EQ(map.orientations, expected) << testing::PrintToString(text);
  }
}

TEST_F(PageLocationTest, PageMapAcrossLongFiles) {
  // Long enough that the pass gives back what it has read on the way.
  std::string page = "TEXT;100;100;" + std::string(200, 'x') + ";\r\n";
  std::string text;
  // There are 30000 page ends, so 30001 pages. The orientation record is on every p with p % 3 ==
  // 1, which makes page index 1 orientation 1 and index 2 orientation 0.
  for (int p = 0; p < 30000; ++p)
    text += page + (p % 3 == 1 ? "ORIENTATION;1;\r\n" : "") + "E;\r\n";
  const std::string path = File("long.vlm", text);
  PageMap map;
  ASSERT_TRUE(ScanPageMap(path, 0, map));
  ASSERT_EQ(map.starts.size(), 30001u);
  EXPECT_EQ(map.orientations[1], 1);
  EXPECT_EQ(map.orientations[2], 0);
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(SkipToPage(in, 20000, false));
  // The map's start for page 20000 sits at index 19999 and must equal where SkipToPage leaves the
  // stream.
  EXPECT_EQ(static_cast<uint64_t>(in.tellg()), map.starts[19999]);
  EXPECT_EQ(CountPages(ProcessContext(), path, false), 30001);
  EXPECT_TRUE(PageMapCurrent(map, path));
  // Rewriting the file must make PageMapCurrent report the map as out of date.
  testsupport::WriteFile(path, "E;\r\n");
  EXPECT_FALSE(PageMapCurrent(map, path));
}
