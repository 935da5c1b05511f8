/*
 * Checks the printed check list. SplitText cuts a report line into fields, and Button2Click or
 * ComposeCheckList lay out the lines in form.ReportList as TEXT and LINE records of a print file.
 * The fixture replaces the process's preview hook so that each print keeps the records after the
 * file's 21 header lines in previewed. Tests then pick rows out by their x position and count the
 * "E;" records that end pages.
 */
#include "app/CheckListReport.h"
#include "engine/EngineContext.h"
#include "support/ProcessEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/Form1.h"
#include "engine/PrintFile.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "report/PreviewEntry.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"

using namespace app;
using platform::Sjis;

TEST(SplitText, FieldsSeparatorsAndComments) {
  TSplitArray f;
  // SplitText returns the index of the last field, not the number of fields: four fields give 3.
  EXPECT_EQ(SplitText(Sjis("1;12;2023/04/01 ～ 2024/03/31;山田商店"), ";", f), 3);
  EXPECT_EQ(f[0], "1");
  EXPECT_EQ(f[3], Sjis("山田商店"));
  // ";x;" gives three fields, with the first and last empty.
  EXPECT_EQ(SplitText(";x;", ";", f), 2);
  EXPECT_EQ(f[0], "");
  EXPECT_EQ(f[1], "x");
  EXPECT_EQ(f[2], "");
  f[0] = "kept";
  // A line that is all comment returns 0 and leaves the array as it was, which the "kept" value
  // shows.
  EXPECT_EQ(SplitText("//all cut", ";", f), 0);
  EXPECT_EQ(f[0], "kept") << "an empty remainder leaves the array";
  // "//" cuts the rest of the line, ";C" included, so only fields 0 to 2 remain and field 2 stops
  // at "A".
  EXPECT_EQ(SplitText("2;111;A//B;C", ";", f), 2);
  EXPECT_EQ(f[2], "A");
  std::string many = "2";
  for (int i = 0; i < 150; ++i) many += ";" + std::to_string(i);
  // "2" followed by 150 more fields is 151 fields, so 150 comes back; field 100 is "99" because
  // field 1 is "0".
  EXPECT_EQ(SplitText(many, ";", f), 150) << "no write past the array";
  EXPECT_EQ(f[100], "99");
}

namespace {

class CheckListReportTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::TestSystemInfo system;
  testsupport::TestAppControl control;
  testsupport::ScopedScriptedDialogs dialogs;
  TForm1 form{control, system, engine::ProcessContext()};
  std::vector<std::string> previewed;  // the records the preview was given

  void SetUp() override {
    form.ReportList = std::make_unique<TStringList>();
    // The hook reads the whole print file and drops its 21 header lines, so previewed holds the
    // body records only. Returning true lets the print go on.
    engine::ProcessContext().preview = [this](engine::EngineContext&, engine::TPVLMDEF& block) {
      std::vector<std::string> lines = engine::ReadAllLines(block.DataFile.str());
      previewed.assign(lines.begin() + 21, lines.end());
      return true;
    };
  }
  // The hook captures this fixture, so it is cleared before the fixture is destroyed.
  void TearDown() override { engine::ProcessContext().preview = nullptr; }

  // Every line goes in through Sjis, as the form's report lines do.
  void Add(const std::string& utf8) { form.ReportList->push_back(Sjis(utf8)); }
  void Dataset(int rec, const char* name) {
    Add("1;" + std::to_string(rec) + ";2023/04/01 ～ 2024/03/31;" + name);
  }
  // The account code is 100 + n, so Account(1) prints as "[101]".
  void Account(int n) { Add("2;" + std::to_string(100 + n) + ";勘定" + std::to_string(n)); }

  // The y of every TEXT at x (the report's rows), and the number of page ends.
  std::vector<int> RowsAt(int x) const {
    std::vector<int> ys;
    for (const std::string& line : previewed) {
      engine::RecordCursor r(line);
      // A TEXT record gives x and then y, so RowsAt(150) gives the y of every dataset number.
      if (r.FirstField() == "TEXT" && r.NextInt() == x) ys.push_back(r.NextInt());
    }
    return ys;
  }
  long PageEnds() const { return std::count(previewed.begin(), previewed.end(), "E;"); }
};

// Builds a TEXT record exactly as the print file holds it: x, y, text, font face, size, an empty
// field, colour, then the fixed fields and alignment.
std::string Text(int x, int y, const std::string& utf8, int size = 10, const char* align = "LEFT") {
  return "TEXT;" + std::to_string(x) + ";" + std::to_string(y) + ";" + Sjis(utf8) + ";" +
         Sjis("ＭＳ 明朝") + ";" + std::to_string(size) + ";;" + Sjis("黒") + ";1;" + align +
         ";0;0;";
}

}  // namespace

TEST_F(CheckListReportTest, OneDatasetWithThreeAccounts) {
  Dataset(12, "山田商店 令和5年度");
  for (int n = 1; n <= 3; ++n) Account(n);
  form.Button2Click();
  auto rule = [](int y) {
    return "LINE;150;" + std::to_string(y) + ";2000;" + std::to_string(y) + ";4;0;" + Sjis("黒") +
           ";";
  };
  // A page holds the title at y 180, the column heads at 360 between rules at 340 and 430, and a
  // rule at 2800. The body rows start at 455 and step by 50: 505, 555, 605.
  EXPECT_EQ(previewed, (std::vector<std::string>{
                           Text(1050, 180, "チェックリスト", 16, "CENTER"),
                           rule(340),
                           Text(160, 360, "No"),
                           Text(270, 360, "会計期間"),
                           Text(820, 360, "商号"),
                           rule(430),
                           rule(2800),
                           Text(150, 455, "12"),
                           Text(250, 455, "2023/04/01 ～ 2024/03/31"),
                           Text(800, 455, "山田商店 令和5年度"),
                           Text(250, 505, "[101]"),
                           Text(400, 505, "勘定1"),
                           Text(250, 555, "[102]"),
                           Text(400, 555, "勘定2"),
                           Text(250, 605, "[103]"),
                           Text(400, 605, "勘定3"),
                       }));
  // Once previewed, the temporary print file is gone.
  EXPECT_FALSE(std::filesystem::exists(platform::OsPath(form.Vellomar1->DataFile)))
      << "the temporary print file is removed";
  EXPECT_EQ(platform::Cp932ToUtf8(form.Vellomar1->DataFile).find("残高"), std::string::npos);
  EXPECT_EQ(engine::VlmDef().Title.str(), Sjis("チェックリスト"));
}

// Dataset 1 is at 455 and its account at 505, and 555 stays empty, so dataset 2 is at 605 and its
// account at 655.
TEST_F(CheckListReportTest, AnEmptyRowBetweenDatasets) {
  Dataset(1, "A");
  Account(1);
  Dataset(2, "B");
  Account(2);
  form.Button2Click();
  EXPECT_EQ(RowsAt(150), (std::vector<int>{455, 605}));
  EXPECT_EQ(RowsAt(400), (std::vector<int>{505, 655}));
}

// The dataset is row 1 and the accounts are rows 2 to 48. Page 1 holds 47 rows, from 455 to 455 +
// 46 × 50 = 2755, so rows[45] (account 46, row 47) is at 2755 and account 47 opens page 2 at 455.
TEST_F(CheckListReportTest, FortyEightRowsMakeTwoPagesWithOnePageEnd) {
  Dataset(1, "A");
  for (int n = 1; n <= 47; ++n) Account(n);
  form.Button2Click();
  EXPECT_EQ(PageEnds(), 1);
  std::vector<int> rows = RowsAt(400);
  ASSERT_EQ(rows.size(), 47u);
  EXPECT_EQ(rows[45], 2755) << "row 47 of page 1";
  EXPECT_EQ(rows[46], 455) << "row 48 opens page 2";
  EXPECT_EQ(RowsAt(1050).size(), 2u) << "a title on each page";
}

// The 47 rows fill page 1, so the empty row before dataset 2 falls at the page end and dataset 2
// opens page 2 at 455 rather than 505.
TEST_F(CheckListReportTest, TheEmptyRowIsLostAtAPageEnd) {
  Dataset(1, "A");
  for (int n = 1; n <= 46; ++n) Account(n);  // rows 1 to 47
  Dataset(2, "B");
  form.Button2Click();
  EXPECT_EQ(RowsAt(150), (std::vector<int>{455, 455}));
  EXPECT_EQ(PageEnds(), 1);
}

// Without report lines no body records are written, not even a title.
TEST_F(CheckListReportTest, EmptyReportListGivesTheHeaderOnly) {
  form.Button2Click();
  EXPECT_TRUE(previewed.empty());
}

TEST_F(CheckListReportTest, SemicolonsAndCommentsCutNames) {
  Add("1;7;2023/04/01 ～ 2024/03/31;株式会社 山田;商店");
  Add("2;111;現金//小口");
  Add("2;112");
  form.Button2Click();
  // Records 0 to 6 are the page head, so record 9 is the first dataset's name, cut at its own ';'.
  EXPECT_EQ(previewed[9], Text(800, 455, "株式会社 山田"));
  EXPECT_EQ(previewed[11], Text(400, 505, "現金"));
  // A type-2 line with no name field still prints a TEXT with empty text.
  EXPECT_EQ(previewed[13], Text(400, 555, "")) << "a missing field prints empty";
}

// Line breaks in names are turned into spaces, so no text can begin a record of its own. "山田\r\nE"
// becomes "山田  E" and "現金\nE" becomes "現金 E".
TEST_F(CheckListReportTest, NamesCannotAddRecords) {
  // Names from the databases carrying line breaks, a page end and an operator message.
  form.ReportList->push_back("1;7;2023/04/01 ~ 2024/03/31;" +
                             Sjis("山田\r\nE;\r\nMESSAGE;止まれ;"));
  form.ReportList->push_back(Sjis("2;111;現金\nE;\rORIENTATION;1;"));
  form.ReportList->push_back("2;112;\x83\r\nE;");  // a lone lead byte before the break
  form.Button2Click();
  EXPECT_EQ(PageEnds(), 0) << "one page";
  for (const std::string& line : previewed) {
    EXPECT_NE(engine::RecordCursor(line).FirstField(), "MESSAGE") << line;
    EXPECT_NE(engine::RecordCursor(line).FirstField(), "ORIENTATION") << line;
  }
  // The report line's own ';' still ends the name, as it always did.
  EXPECT_EQ(previewed[9], Text(800, 455, "山田  E"));
  EXPECT_EQ(previewed[11], Text(400, 505, "現金 E"));
}

// Printing with false keeps the file that was given. Its *PATH= header is the file's folder, and
// it holds the 21 header lines plus 12 records: seven for the page head, three for the dataset and
// two for the account.
TEST_F(CheckListReportTest, BatchReportFileIsKept) {
  Dataset(3, "C");
  Account(1);
  form.Vellomar1->DataFile = dir / "check.vlm";
  form.ComposeCheckList(false);
  EXPECT_EQ(engine::HeaderValue(dir / "check.vlm", "*PATH="), dir.path());
  EXPECT_EQ(engine::ReadAllLines(dir / "check.vlm").size(), 21u + 12u);
  EXPECT_TRUE(previewed.empty()) << "no preview";
}
