// The balance-check program run as a process, as an operator or a script starts it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "e2e/ProgramTest.h"
#include "engine/PrintFile.h"
#include "fixture/FixtureDb.h"
#include "platform/Cp932.h"
#include "platform/NamedLock.h"
#include "support/Pixels.h"
#include "support/TestSystem.h"

using platform::NamedLock;
using testsupport::TempDir;

TEST_F(ProgramTest, BatchRunOverAnInstallationWithoutDatasets) {
  Result r = Run({"--batch"}, JapaneseEnv());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "") << "the run clears the description";
  // Standard error holds one line per status change, each starting with "status: ", and the
  // comparison is exact, so any extra warning on a run without findings fails it.
  EXPECT_EQ(r.err,
            "status: [残高チェック]をクリックしてください。エラーリストを表示します。\n"
            "status: 接続しました。（SA）\n"
            "status: 残高エラーは有りませんでした。　[閉じる]をクリックしてください。\n");
  // Even a run that finds nothing leaves the documents folder in place under the home folder.
  EXPECT_TRUE(std::filesystem::is_directory(home / "Documents/Dadidevevu/zaimu"));
}

TEST_F(ProgramTest, BatchRunOverTheDemoInstallationListsItsFindings) {
  QProcessEnvironment env = DemoEnv();
  env.insert("LANG", "ja_JP.UTF-8");
  // If building the demo environment already recorded a failure, the run would only add noise, so
  // the test ends here.
  if (HasFailure()) return;
  // The check list is asked for twice here: as a record file and as a PDF.
  Result r = Run({"--batch", "--report", QString::fromStdString(home / "check.vlm"), "--pdf",
                  QString::fromStdString(home / "check.pdf")},
                 env);
  // A size above 1000 bytes shows the PDF holds a drawn page, not an empty or header-only file.
  EXPECT_GT(std::filesystem::file_size(home / "check.pdf"), 1000u);
  // Status 4 is reported rather than the status for findings alone, because one dataset (number 4
  // in the listing below) could not be checked.
  EXPECT_EQ(r.exitCode, 4) << "findings, and one dataset not checked: " << r.err;
  std::vector<std::string> report = engine::ReadAllLines(home / "check.vlm");
  ASSERT_GT(report.size(), 21u);
  // The expected text goes through platform::Sjis, so both sides of the comparison of the report's
  // line at index 21 are in the same encoding.
  EXPECT_TRUE(engine::IsPrintFileMagic(report[0]));
  EXPECT_EQ(engine::HeaderValue(report, "*PATH="), home.path());
  EXPECT_EQ(report[21],
            platform::Sjis("TEXT;1050;180;チェックリスト;ＭＳ 明朝;16;;黒;1;CENTER;0;0;"));
  // "E;" lines end pages, as the render tests below show, so finding none means the list fits on
  // one page.
  EXPECT_EQ(std::count(report.begin(), report.end(), "E;"), 0) << "one page";
  // Each dataset with findings gets a header line, then one indented line per account with a
  // balance error, then a blank line; datasets that could not be checked come last.
  EXPECT_EQ(r.out,
            "[ No][会計期間              ] 商号              \n"
            "\n"
            "[  1][2023/04/01～2024/03/31] 山田商店 令和5年度\n"
            "     [131] 普通預金\n"
            "     [151] 売掛金\n"
            "\n"
            "[  3][2023/01/01～2023/12/31] 鈴木不動産 令和5年分\n"
            "     [321] 未払金\n"
            "\n"
            "[  7][2023/04/01～2024/03/31] 健和会 令和5年度\n"
            "     [721] 地代家賃（部門 010）\n"
            "     [721] 地代家賃（部門 020）\n"
            "\n"
            "[  8][2023/04/01～2024/03/31] 山田商店・佐藤工務店 合算\n"
            "     [311] 買掛金\n"
            "\n"
            "[確認できなかったデータ]\n"
            "[  4] 田中建設 令和4年度\n"
            "\n");
  // The closing status line counts the datasets that could not be checked.
  EXPECT_NE(
      r.err.find("status: エラーチェックが終了しました。確認できなかったデータが1件あります。\n"),
      std::string::npos)
      << r.err;
}

TEST_F(ProgramTest, ProductRunningEndsTheStartAndALaterStartWorks) {
  // Holding the product's named lock makes the product look as if it were running.
  auto product = NamedLock::Create("KORAVIK000");
  ASSERT_TRUE(product.lock);
  Result r = Run({"--batch"}, JapaneseEnv());
  // Status 2 marks a start that was refused; the start-up failures below use it too.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  // Only the first line is compared exactly; the advice line may come after other lines, so it is
  // searched for.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "balance-check: CORVANT 財務が起動しています。\n");
  EXPECT_NE(r.err.find("balance-check: CORVANT 財務を終了してから、もう一度起動してください。\n"),
            std::string::npos)
      << r.err;
  // A refused start leaves no lock file of the tool's own, or the next start would be refused as
  // well.
  EXPECT_FALSE(std::filesystem::exists(runtime / "KORAVIK_TOOLS.lock"));

  // Dropping the handle releases the product's lock, and the same installation then checks
  // cleanly.
  product.lock.reset();
  EXPECT_EQ(RunBatch().exitCode, 0);
}

TEST_F(ProgramTest, SecondCopyIsRefusedWhileTheFirstKeepsRunning) {
  QProcess first;
  first.setProcessEnvironment(Env(true));
  // Started without arguments, the first copy keeps running until it is signalled, instead of
  // ending after one batch.
  first.start(QStringLiteral(BALANCE_CHECK_BIN), {});
  ASSERT_TRUE(first.waitForStarted());
  // The lock appears only once start-up is done, so the test polls up to 300 × 50 ms = 15 s before
  // giving up.
  for (int i = 0; i < 300 && !NamedLock::Exists("KORAVIK_TOOLS"); ++i) QThread::msleep(50);
  ASSERT_TRUE(NamedLock::Exists("KORAVIK_TOOLS")) << first.readAllStandardError().toStdString();

  Result second = Run({"--batch"}, JapaneseEnv());
  EXPECT_EQ(second.exitCode, 2);
  EXPECT_EQ(second.err.substr(0, second.err.find('\n') + 1),
            "balance-check: アプリケーションは既に起動しています。\n");
  // The refusal names the lock file it checked, which lies in the test's runtime folder.
  EXPECT_NE(second.err.find("balance-check: 確認したロックファイル: " + runtime.path() +
                            "/KORAVIK_TOOLS.lock\n"),
            std::string::npos)
      << second.err;

  // A 300 ms wait that times out means the first copy is still running after the second was
  // refused.
  EXPECT_FALSE(first.waitForFinished(300)) << "the first copy is untouched";
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_TRUE(NamedLock::Exists("KORAVIK_TOOLS"));
  // terminate() sends SIGTERM; a normal exit with code 0 shows the tool handles the signal instead
  // of being killed by it.
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(10000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << "SIGTERM closes the tool cleanly";
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(RunBatch().exitCode, 0) << "free again once the first copy ended";
}

TEST_F(ProgramTest, InvalidConnectValueEndsTheStartUp) {
  // "01" is refused even though it reads as the number 1; the message quotes the value exactly as
  // written.
  WriteIni("[APPLICATION]\r\nCONNECT=01\r\n");
  Result r = Run({"--batch"}, JapaneseEnv());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  // The status line shows the value is rejected only after start-up has begun, so everything after
  // the first line of standard error is compared exactly.
  EXPECT_NE(r.err.find("status: [残高チェック]"), std::string::npos) << "the start-up completed";
  EXPECT_EQ(r.err.substr(r.err.find('\n') + 1),
            "balance-check: 起動できなかったため終了します。\n"
            "balance-check: 設定ファイルの接続方法（[APPLICATION] の CONNECT）が 0、1、2 のどれでも"
            "ありません（\"01\"）。\n"
            "balance-check: 設定ファイル: " +
                programData.path() +
                "/DADIDEVEVU/ZAIMU/ZEDEDAZIDAVU.INI\n"
                "balance-check: CORVANT 財務の環境設定で接続方法を設定し直してください。\n");
}

// A configuration that is there but is no file to read never passes for a missing one, which
// would make the run a LOCAL one without a word; a FIFO or a device is never waited on.
TEST_F(ProgramTest, AConfigurationThatIsNoRegularFileEndsTheStartUp) {
  // This is the configuration path the program reads; each case puts something other than a
  // readable regular file there.
  const std::string ini = programData / "DADIDEVEVU/ZAIMU/ZEDEDAZIDAVU.INI";
  // what labels the case in SCOPED_TRACE, make builds it, and why is text expected after the
  // reason, or null to skip the run.
  const struct {
    const char* what;
    std::function<void()> make;
    const char* why;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(ini.c_str(), 0644), 0); }, "is not a regular file"},
      {"a folder", [&] { std::filesystem::create_directory(ini); }, "is a folder, not a file"},
      {"a link loop", [&] { std::filesystem::create_symlink(ini, ini); }, "symbolic link"},
      {"/dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", ini); }, "not a regular"},
      {"unreadable",
       [&] {
         WriteIni("[APPLICATION]\r\nCONNECT=0\r\n");
         // With no permissions, opening the file fails for every user but root, hence the null why
         // when the effective user id is 0.
         std::filesystem::permissions(ini, std::filesystem::perms::none);
       },
       geteuid() == 0 ? nullptr : "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all deletes a symbolic link itself, never its target, so /dev/zero is untouched; each
    // case starts from an empty place.
    std::filesystem::remove_all(ini);
    c.make();
    // The case is still built, so the entry exists; only the run and its checks are skipped.
    if (!c.why) continue;  // root reads any file
    const Result r = Run({"--batch"}, JapaneseEnv());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string reason =
        "balance-check: 設定ファイルを読み込めません。\n"
        "balance-check: 設定ファイル: " +
        ini + "\n";
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("balance-check: [詳細情報] "), std::string::npos) << r.err;
    // Searching from the reason's position requires the detail to come after the reason, not
    // anywhere in standard error.
    EXPECT_NE(r.err.find(c.why, r.err.find(reason)), std::string::npos) << r.err;
    // A configuration taken for a missing one would lead to a connection status line; none may
    // appear.
    EXPECT_EQ(r.err.find("接続しました"), std::string::npos) << "no LOCAL run: " << r.err;
  }
  // Leaves no special entry or unreadable file in the installation folder after the loop.
  std::filesystem::remove_all(ini);
}

TEST_F(ProgramTest, MissingSystemDatabaseEndsTheStartUp) {
  // Removing the whole tree takes away both the configuration and the system database, so the
  // message names both paths.
  std::filesystem::remove_all(programData / "DADIDEVEVU");
  Result r = Run({"--batch"}, JapaneseEnv());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  // No configuration either: the missing configuration is named first.
  EXPECT_NE(r.err.find("balance-check: 設定ファイルがありません。既定の場所のシステムデータベースも"
                       "開けません。\n"
                       "balance-check: 設定ファイル: " +
                       programData.path() +
                       "/DADIDEVEVU/ZAIMU/ZEDEDAZIDAVU.INI\n"
                       "balance-check: システムデータベース: " +
                       programData.path() + "/DADIDEVEVU/ZAIMU/DATA/VOSKENDEF.FDB\n"),
            std::string::npos)
      << r.err;
  // The reason the open failed closes the detail, after a semicolon.
  EXPECT_NE(r.err.find("; そのようなファイルやディレクトリはありません\n"), std::string::npos)
      << "says why: " << r.err;
}

TEST_F(ProgramTest, CommandLineMistakesAndNoDisplay) {
  // --report without --batch is a usage mistake, refused with status 2 before anything runs.
  Result reportAlone = Run({"--report", "x.vlm"}, Env());
  EXPECT_EQ(reportAlone.exitCode, 2);
  EXPECT_NE(reportAlone.err.find("--quiet, --report, --pdf and --print go with --batch"),
            std::string::npos);

  Result unknown = Run({"--bogus"}, Env());
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("Try 'balance-check --help'"), std::string::npos) << unknown.err;

  // With no arguments the program wants a window; in this environment, treated as one without a
  // display, it points to --batch.
  Result noDisplay = Run({}, Env());
  EXPECT_EQ(noDisplay.exitCode, 2);
  EXPECT_NE(noDisplay.err.find("use balance-check --batch"), std::string::npos);
  // None of these refusals leaves the tool's lock behind.
  EXPECT_FALSE(NamedLock::Exists("KORAVIK_TOOLS"));
}

// Draws DIR/p.vlm into DIR/page-N.png at 254 dpi, where a record unit is a pixel.
void RenderPngPages(const TempDir& dir) {
  // The %d in the output name becomes the page number counted from 1, which is why the tests open
  // page-1.png and page-2.png.
  QProcess render;
  render.start(QStringLiteral(VLM_RENDER_BIN),
               {"--png", QString::fromStdString(dir / "page-%d.png"), "--dpi", "254",
                QString::fromStdString(dir / "p.vlm")});
  ASSERT_TRUE(render.waitForFinished(60000));
  ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
}

TEST(VlmRender, PagesAtTheirSizeWithRecordPointsOnPixels) {
  TempDir dir;
  std::string header;
  // Each header line ends in CR LF, as the record lines below do.
  for (const std::string& line : {std::string("*VELLOMAR****"), std::string("*PAPERSIZE=9"),
                                  std::string("*ORIENTATION=0"), std::string("*FORMPRINT=TRUE")}) {
    header += line + "\r\n";
  }
  // Page 1 gets a rule and a filled box; E; ends it, and ORIENTATION;1 turns the page that
  // follows.
  testsupport::WriteFile(dir / "p.vlm",
                         header + platform::Sjis("LINE;150;340;2000;340;4;0;黒;\r\n"
                                                 "BOX;100;1000;300;1200;1;0;赤;青;0;\r\nE;\r\n"
                                                 "ORIENTATION;1;\r\nTEXT;100;100;x;\r\n"));
  // ASSERT inside a void helper ends only that helper, so ASSERT_NO_FATAL_FAILURE stops the test
  // as well.
  ASSERT_NO_FATAL_FAILURE(RenderPngPages(dir));
  QProcess render;
  QImage first(QString::fromStdString(dir / "page-1.png"));
  // 254 dpi is 10 pixels per millimetre, so A4's 210 × 297 mm becomes 2100 × 2970 pixels and one
  // record unit is 0.1 mm.
  ASSERT_EQ(first.size(), QSize(2100, 2970)) << "A4 at 254 dpi: a record unit is a pixel";
  // The rule runs along y 340 from x 150 to 2000 with width 4, so (1000, 340) lies on it; a gray
  // level under 80 allows for smoothing.
  EXPECT_LT(qGray(first.pixel(1000, 340)), 80) << "the rule";
  // 160 units below the rule the page is still pure white.
  EXPECT_EQ(first.pixel(1000, 500), qRgb(255, 255, 255));
  // The box spans 100..300 × 1000..1200, so (200, 1100) is its centre, clear of the outline.
  EXPECT_EQ(first.pixel(200, 1100), qRgb(0, 0, 255)) << "the box's fill";
  QImage second(QString::fromStdString(dir / "page-2.png"));
  // After ORIENTATION;1 the width and height swap.
  EXPECT_EQ(second.size(), QSize(2970, 2100)) << "a landscape page";

  // The same file drawn as a PDF; only its leading bytes are checked here.
  render.start(QStringLiteral(VLM_RENDER_BIN), {"--pdf", QString::fromStdString(dir / "p.pdf"),
                                                QString::fromStdString(dir / "p.vlm")});
  ASSERT_TRUE(render.waitForFinished(60000));
  EXPECT_EQ(render.exitCode(), 0);
  std::ifstream pdf(dir / "p.pdf", std::ios::binary);
  // Reading five bytes into a five-character string compares the file's header alone.
  std::string magic(5, ' ');
  pdf.read(magic.data(), 5);
  EXPECT_EQ(magic, "%PDF-");
}

namespace {

// Whether pdftoppm can read PDFs back into pixels here.
bool HasPdfToPpm() {
  // findExecutable searches the directories in PATH.
  return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// DIR/p.vlm drawn as the printer draws it (a PDF), its first sheet read back at 254 dpi.
QImage PaperPage(const TempDir& dir) {
  QProcess render;
  render.start(QStringLiteral(VLM_RENDER_BIN), {"--pdf", QString::fromStdString(dir / "p.pdf"),
                                                QString::fromStdString(dir / "p.vlm")});
  // EXPECT is used instead of ASSERT because the function returns a value; a failed render leaves
  // no PNG, and callers catch the null image with isNull.
  EXPECT_TRUE(render.waitForFinished(60000));
  QProcess toPixels;
  // -f 1 -l 1 limit the conversion to the first sheet; pdftoppm names the output by prefix and
  // page number, hence paper-1.png.
  toPixels.start("pdftoppm",
                 {"-r", "254", "-png", "-f", "1", "-l", "1", QString::fromStdString(dir / "p.pdf"),
                  QString::fromStdString(dir / "paper")});
  EXPECT_TRUE(toPixels.waitForFinished(60000));
  return QImage(QString::fromStdString(dir / "paper-1.png"));
}

}  // namespace

// Fill style 4 is the forward diagonal hatch, downward to the right; 5 the backward one; on the
// screen's image and on paper (the PDF read back into pixels) alike.
TEST(VlmRender, DiagonalHatchesRunTheirWayOnEveryTarget) {
  TempDir dir;
  testsupport::WriteFile(dir / "p.vlm", platform::Sjis("*VELLOMAR****\r\n*PAPERSIZE=9\r\n"
                                                       "BOX;100;100;600;600;1;5;黒;黒;4;\r\n"
                                                       "BOX;700;100;1200;600;1;5;黒;黒;5;\r\n"));
  ASSERT_NO_FATAL_FAILURE(RenderPngPages(dir));
  QImage png(QString::fromStdString(dir / "page-1.png"));
  // Each 300 × 300 area lies 100 units inside its 500-unit box, away from the outline: the box at
  // 100..600 gives 200..500.
  EXPECT_EQ(testsupport::HatchDirection(png, QRect(200, 200, 300, 300)), 1)
      << "style 4 on the image";
  EXPECT_EQ(testsupport::HatchDirection(png, QRect(800, 200, 300, 300)), -1)
      << "style 5 on the image";

  // The image checks above still count when the tool is missing; only the paper half is skipped.
  if (!HasPdfToPpm()) GTEST_SKIP() << "pdftoppm is not installed";
  QImage paper;
  ASSERT_NO_FATAL_FAILURE(paper = PaperPage(dir));
  ASSERT_FALSE(paper.isNull());
  EXPECT_EQ(testsupport::HatchDirection(paper, QRect(200, 200, 300, 300)), 1) << "style 4 on paper";
  EXPECT_EQ(testsupport::HatchDirection(paper, QRect(800, 200, 300, 300)), -1)
      << "style 5 on paper";
}

// A PDF holds the sheets a printer gives: a 1-page document on a 2-page form is 2 sheets, the
// second with the form's second page alone; the screen's pages stay the document's.
TEST(VlmRender, ThePdfHoldsTheTrailingPagesOfALongerForm) {
  TempDir dir;
  // The form holds two pages split by E;, the second with a box at 1000..1300.
  testsupport::WriteFile(dir / "f.vlf",
                         "BOX;100;100;300;300;1;0;0;0;0;\r\nE;\r\n"
                         "BOX;1000;1000;1300;1300;1;0;0;0;0;\r\n");
  // The document is a single page of text at (500, 500), printed over the form named in *FORMFILE.
  testsupport::WriteFile(dir / "p.vlm",
                         "*VELLOMAR****\r\n*PAPERSIZE=9\r\n*FORMPRINT=TRUE\r\n"
                         "*FORMFILE=" +
                             dir / "f.vlf" + "\r\nTEXT;500;500;x;\r\n");
  QProcess render;
  render.start(QStringLiteral(VLM_RENDER_BIN), {"--pdf", QString::fromStdString(dir / "p.pdf"),
                                                QString::fromStdString(dir / "p.vlm")});
  ASSERT_TRUE(render.waitForFinished(60000));
  ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  QProcess toPixels;
  // Without -f and -l every sheet is converted, so counting the files counts the sheets.
  toPixels.start("pdftoppm", {"-r", "254", "-png", QString::fromStdString(dir / "p.pdf"),
                              QString::fromStdString(dir / "sheet")});
  // A missing executable fails to start, and the test ends as skipped instead of failed.
  if (!toPixels.waitForStarted()) GTEST_SKIP() << "pdftoppm is not installed";
  ASSERT_TRUE(toPixels.waitForFinished(60000));
  QImage first(QString::fromStdString(dir / "sheet-1.png"));
  QImage second(QString::fromStdString(dir / "sheet-2.png"));
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(second.isNull()) << "the form's second page on a sheet of its own";
  // No third file means exactly two sheets.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir / "sheet-3.png")));
  // (200, 200) lies inside the box of form page 1, which shows under the document's text.
  EXPECT_LT(qGray(first.pixel(200, 200)), 128) << "form page 1 under the document";
  EXPECT_LT(qGray(second.pixel(1150, 1150)), 128) << "form page 2";
  // The second sheet carries form page 2 alone, so the box of page 1 is absent there.
  EXPECT_GT(qGray(second.pixel(200, 200)), 128);

  ASSERT_NO_FATAL_FAILURE(RenderPngPages(dir));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dir / "page-1.png")));
  // The preview keeps the document's single page, unlike the PDF.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir / "page-2.png"))) << "as the preview";
}

namespace {

// The smallest rectangle around the dark pixels of an area.
QRect DarkBounds(const QImage& image, QRect area) {
  // The union of a null rectangle and a 1 × 1 rectangle is that pixel, so bounds grows from the
  // first dark pixel; if no pixel is darker than 128 it stays empty, which the callers assert
  // against.
  QRect bounds;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

}  // namespace

// What the painter really draws for vertical text: the bracket turned (wider than tall) and
// the long-vowel mark upright (taller than wide), in the mapped face.
TEST(VlmRender, VerticalTextIsDrawnTurned) {
  TempDir dir;
  testsupport::WriteFile(dir / "p.vlm", platform::Sjis("*VELLOMAR****\r\n*PAPERSIZE=9\r\n"
                                                       "VTEXT;200;200;（ー;;48;;;;;600;\r\n"));
  ASSERT_NO_FATAL_FAILURE(RenderPngPages(dir));
  QImage page(QString::fromStdString(dir / "page-1.png"));
  ASSERT_FALSE(page.isNull());
  // The first area holds the glyph at the anchor (200, 200); the second, the band from y 560 to
  // 889, holds the glyph below it.
  const QRect bracket = DarkBounds(page, QRect(150, 150, 300, 300));
  const QRect bar = DarkBounds(page, QRect(150, 560, 300, 330));
  ASSERT_FALSE(bracket.isEmpty());
  ASSERT_FALSE(bar.isEmpty());
  // A factor of two tells a turned glyph from an upright one, whatever the exact face and size.
  EXPECT_GT(bracket.width(), 2 * bracket.height())
      << "（ turned: " << bracket.width() << "x" << bracket.height();
  EXPECT_GT(bar.height(), 2 * bar.width()) << "ー upright: " << bar.width() << "x" << bar.height();
}

// A black-and-white picture ANDed over a grey box: black where it is black, the grey showing
// where it is white, on the screen's image and on paper alike.
TEST(VlmRender, AndPicturesLookTheSameOnPaper) {
  TempDir dir;
  // The two-pixel row, black then white, is stretched across 100..900, so x 100..500 is black and
  // x 500..900 is white.
  testsupport::WriteFile(dir / "stamp.bmp",
                         testsupport::OneRowBmp({qRgb(0, 0, 0), qRgb(255, 255, 255)}));
  testsupport::WriteFile(dir / "p.vlm",
                         "*VELLOMAR****\r\n*PAPERSIZE=9\r\n"
                         "BOX;100;100;900;500;1;5;0;8421504;0;\r\n"
                         "IMAGE;100;100;900;500;" +
                             dir / "stamp.bmp" + ";1;\r\n");
  ASSERT_NO_FATAL_FAILURE(RenderPngPages(dir));
  QImage png(QString::fromStdString(dir / "page-1.png"));
  if (!HasPdfToPpm()) GTEST_SKIP() << "pdftoppm is not installed";
  QImage paper;
  ASSERT_NO_FATAL_FAILURE(paper = PaperPage(dir));
  ASSERT_FALSE(png.isNull());
  ASSERT_FALSE(paper.isNull());
  // The same checks run on the screen image and on the paper.
  for (const QImage* image : {&png, &paper}) {
    const char* target = image == &png ? "image" : "paper";
    EXPECT_LT(qGray(image->pixel(300, 300)), 40) << target << ": black stays black";
    // The grey box reads about 128; the range 100..160 allows for rasterising, while a white that
    // covered it would read 255.
    const int grey = qGray(image->pixel(700, 300));
    EXPECT_GT(grey, 100) << target << ": the grey shows through the white";
    EXPECT_LT(grey, 160) << target << ": not covered by white";
  }
}

// A colour picture ANDed over a grey box, and a yellow FRECT of mode 2 (a marker) over a black
// bar: on paper as on the screen's image, the colours combine with what lies under them.
TEST(VlmRender, ColourAndPicturesAndMarkersCombineOnPaper) {
  TempDir dir;
  testsupport::WriteFile(dir / "red.bmp",
                         testsupport::OneRowBmp({qRgb(255, 0, 0), qRgb(255, 255, 255)}));
  testsupport::WriteFile(dir / "p.vlm",
                         "*VELLOMAR****\r\n*PAPERSIZE=9\r\n"
                         "BOX;100;100;900;500;1;5;0;8421504;0;\r\n"
                         "IMAGE;100;100;900;500;" +
                             dir / "red.bmp" +
                             ";1;\r\n"
                             "BOX;300;800;700;900;1;5;0;0;0;\r\n"
                             "FRECT;100;700;900;1100;65535;2;\r\n");
  ASSERT_NO_FATAL_FAILURE(RenderPngPages(dir));
  QImage png(QString::fromStdString(dir / "page-1.png"));
  if (!HasPdfToPpm()) GTEST_SKIP() << "pdftoppm is not installed";
  QImage paper;
  ASSERT_NO_FATAL_FAILURE(paper = PaperPage(dir));
  ASSERT_FALSE(png.isNull());
  ASSERT_FALSE(paper.isNull());
  struct Spot {
    QPoint at;
    QRgb colour;
    const char* what;
  };
  // AND works per channel: red 255 over grey 128 gives 255 AND 128 = 128 in red and 0 elsewhere.
  // The point (500, 850) is inside the black bar at 300..700 × 800..900, and (500, 1000) is below
  // the bar, in the marker over white paper.
  const Spot spots[] = {
      {{300, 300}, qRgb(128, 0, 0), "red AND grey"},
      {{700, 300}, qRgb(128, 128, 128), "white AND grey"},
      {{500, 850}, qRgb(0, 0, 0), "yellow AND black: the bar still shows"},
      {{500, 1000}, qRgb(255, 255, 0), "yellow AND white"},
  };
  for (const QImage* image : {&png, &paper}) {
    for (const Spot& s : spots) {
      const QRgb got = image->pixel(s.at);
      // A distance under 40 allows for PDF rasterising; the message prints the channels that were
      // found.
      EXPECT_LT(testsupport::ColourDistance(got, s.colour), 40)
          << (image == &png ? "image: " : "paper: ") << s.what << " is (" << qRed(got) << ", "
          << qGreen(got) << ", " << qBlue(got) << ")";
    }
  }
}

TEST(VlmRender, MetafilePicturesArePainted) {
  TempDir dir;
  // Window 0..100 square; a green brush fills the triangle below the diagonal's upper side.
  std::string wmf;
  // Each 16-bit word is written low byte first, the little-endian order of metafile records.
  auto put = [&wmf](std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) wmf += char(w & 0xFF), wmf += char(w >> 8);
  };
  put({1, 9, 0x300, 0, 0, 2, 0, 0, 0});
  put({5, 0, 0x020C, 100, 100});                  // SetWindowExt
  put({7, 0, 0x02FC, 0, 0xFF00, 0, 0});           // CreateBrushIndirect solid green
  put({4, 0, 0x012D, 0});                         // SelectObject
  put({10, 0, 0x0324, 3, 0, 0, 100, 0, 0, 100});  // Polygon
  put({3, 0, 0});
  testsupport::WriteFile(dir / "tri.wmf", wmf);
  // The picture box 500..1500 × 1500..2500 holds the 100 × 100 window at 10 record units per
  // window unit.
  testsupport::WriteFile(dir / "p.vlm",
                         "*VELLOMAR****\r\n*PAPERSIZE=9\r\nIMAGE;500;1500;1500;2500;" +
                             dir / "tri.wmf" + ";0;\r\nE;\r\n");
  ASSERT_NO_FATAL_FAILURE(RenderPngPages(dir));
  QImage page(QString::fromStdString(dir / "page-1.png"));
  ASSERT_FALSE(page.isNull());
  // (700, 1700) is window point (20, 20); since 20 + 20 < 100, it is inside the triangle with
  // corners (0, 0), (100, 0) and (0, 100).
  EXPECT_EQ(page.pixel(700, 1700), qRgb(0, 255, 0)) << "inside the triangle";
  // (1300, 2300) is window point (80, 80); since 80 + 80 = 160 > 100, it lies beyond the long
  // side.
  EXPECT_EQ(page.pixel(1300, 2300), qRgb(255, 255, 255)) << "beyond its long side";
  // (400, 1400) lies above and to the left of the picture box, so nothing is drawn there.
  EXPECT_EQ(page.pixel(400, 1400), qRgb(255, 255, 255)) << "outside the picture's box";
}

// Bitmaps inside metafiles: a StretchDIB takes the part of its DIB that its source rectangle
// names (counted from the bottom row of a bottom-up DIB), and a StretchBlt of an old
// metafile draws its device-dependent black-and-white bitmap.
TEST(VlmRender, MetafileBitmapsDrawTheirSourcePart) {
  TempDir dir;
  std::string wmf;
  auto put = [&wmf](std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) wmf += char(w & 0xFF), wmf += char(w >> 8);
  };
  put({1, 9, 0x300, 0, 0, 0, 42, 0, 0});
  // The picture box 500..1500 × 1500..2000 holds the 200 × 100 window at 5 record units per window
  // unit, so the left half is x 500..1000.
  put({5, 0, 0x020C, 100, 200});  // SetWindowExt: 200 wide, 100 high
  // StretchDIB: SRCCOPY, source 1 x 1 at (1, 0), into the left half; a 2 x 2 DIB, bottom-up:
  // red, green below; blue, white above.
  put({42, 0, 0x0F43, 0x0020, 0x00CC, 0, 1, 1, 0, 1, 100, 100, 0, 0});
  put({40, 0, 2, 0, 2, 0, 1, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  put({0x0000, 0x00FF, 0x00FF, 0x0000, 0x00FF, 0xFF00, 0xFFFF, 0x0000});
  // StretchBlt: SRCCOPY, the whole 8 x 1 bitmap of 1 bit (11110000: white, then black)
  // into the right half.
  put({19, 0, 0x0B23, 0x0020, 0x00CC, 1, 8, 0, 0, 100, 100, 0, 100});
  put({0, 8, 1, 2, 0x0101, 0x00F0});
  put({3, 0, 0});
  testsupport::WriteFile(dir / "bits.wmf", wmf);
  testsupport::WriteFile(dir / "p.vlm",
                         "*VELLOMAR****\r\n*PAPERSIZE=9\r\nIMAGE;500;1500;1500;2000;" +
                             dir / "bits.wmf" + ";0;\r\nE;\r\n");
  ASSERT_NO_FATAL_FAILURE(RenderPngPages(dir));
  QImage page(QString::fromStdString(dir / "page-1.png"));
  ASSERT_FALSE(page.isNull());
  // Both points fall in the left half, which the single source pixel fills entirely.
  for (const QPoint at : {QPoint(600, 1600), QPoint(900, 1900)}) {
    EXPECT_EQ(page.pixel(at), qRgb(0, 255, 0)) << "only the lower right pixel of the DIB";
  }
  // The right half, x 1000..1500, holds 8 bits of 62.5 units each: x 1100 is bit 1 (a 1, white)
  // and x 1400 is bit 6 (a 0, black).
  EXPECT_EQ(page.pixel(1100, 1750), qRgb(255, 255, 255)) << "the bitmap's 1 bits";
  EXPECT_EQ(page.pixel(1400, 1750), qRgb(0, 0, 0)) << "its 0 bits";
}

int main(int argc, char** argv) {
  // Images are read without a display, also when the tests are only listed.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The application object is built first, taking argc by reference, so Qt removes the options it
  // knows before googletest parses the rest.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// --quiet: the same findings, status and reasons, and not one status line.
TEST_F(ProgramTest, AQuietRunWritesOnlyTheFindingsAndTheReasons) {
  const QProcessEnvironment env = DemoEnv();
  if (HasFailure()) return;
  // Both runs use the same environment, so their outputs can be compared line for line.
  const Result loud = Run({"--batch"}, env);
  const Result quiet = Run({"--batch", "--quiet"}, env);
  EXPECT_EQ(quiet.exitCode, 4) << quiet.err;
  EXPECT_EQ(quiet.exitCode, loud.exitCode);
  EXPECT_EQ(quiet.out, loud.out);
  std::string reasons;
  std::istringstream lines(loud.err);
  for (std::string line; std::getline(lines, line);) {
    // rfind at position 0 tests for a prefix; every line without "status: " is a reason and must
    // appear in the quiet run in the same order.
    if (line.rfind("status: ", 0) != 0) reasons += line + "\n";
  }
  // Without this check, two empty strings would pass the comparison.
  EXPECT_NE(reasons, "");
  EXPECT_EQ(quiet.err, reasons);
  EXPECT_EQ(Run({"--quiet"}, env).exitCode, 2) << "goes with --batch";
}
