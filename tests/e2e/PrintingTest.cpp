// Printing through a real CUPS queue: the queue PDF of printer-driver-cups-pdf (set up by
// scripts/cups.sh) writes each job as a PDF file, which is read back with poppler's tools.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/PageLocation.h"
#include "support/Pixels.h"
#include "support/ProcessEngine.h"
#include "support/TestSystem.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

struct Output {
  int exitCode = -1;
  std::string out, err;
};

Output RunProgram(const QString& program, const QStringList& args, int timeoutMs = 120000) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs)) return {};
  return {p.exitCode(), p.readAllStandardOutput().toStdString(),
          p.readAllStandardError().toStdString()};
}

bool QueueReady() {
  Output r = RunProgram("lpstat", {"-p", "PDF"}, 10000);
  return r.exitCode == 0 && r.out.find("enabled") != std::string::npos;
}

// cups-pdf writes into the PDF folder of the job's user.
fs::path OutputFolder() {
  return fs::path(getpwuid(getuid())->pw_dir) / "PDF";
}

std::set<fs::path> PdfFiles() {
  std::set<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(OutputFolder(), ec)) {
    if (entry.path().extension() == ".pdf") files.insert(entry.path());
  }
  return files;
}

int JobNumber(const fs::path& file) {
  QRegularExpressionMatch m = QRegularExpression("-job_(\\d+)\\.pdf$")
                                  .match(QString::fromStdString(file.filename().string()));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The files that appeared since before, in job order, once the queue has no job left.
std::vector<fs::path> NewPdfs(const std::set<fs::path>& before, size_t expected) {
  std::vector<fs::path> added;
  for (int i = 0; i < 600; ++i) {
    added.clear();
    for (const fs::path& f : PdfFiles()) {
      if (!before.count(f)) added.push_back(f);
    }
    const bool idle = RunProgram("lpstat", {"-o", "PDF"}, 10000).out.empty();
    if (added.size() >= expected && idle) break;
    QThread::msleep(100);
  }
  std::sort(added.begin(), added.end(),
            [](const fs::path& a, const fs::path& b) { return JobNumber(a) < JobNumber(b); });
  return added;
}

int PageCount(const fs::path& pdf) {
  Output r = RunProgram("pdfinfo", {QString::fromStdString(pdf.string())});
  QRegularExpressionMatch m =
      QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromStdString(r.out));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

std::string Text(const fs::path& pdf) {
  return RunProgram("pdftotext", {QString::fromStdString(pdf.string()), "-"}).out;
}

// How a word stands on the sheet: "across" as on a portrait page, "up" when the page was
// printed in landscape and turned onto the portrait paper.
std::string WordDirection(const fs::path& pdf, const QString& word) {
  Output r = RunProgram("pdftotext", {"-bbox", QString::fromStdString(pdf.string()), "-"});
  QRegularExpression box(
      "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">" + word +
      "</word>");
  QRegularExpressionMatch m = box.match(QString::fromStdString(r.out));
  if (!m.hasMatch()) return "missing";
  const double width = m.captured(3).toDouble() - m.captured(1).toDouble();
  const double height = m.captured(4).toDouble() - m.captured(2).toDouble();
  return width > height ? "across" : "up";
}

// The environment of a run on the demo installation in HOME, which is also its home.
QProcessEnvironment DemoEnvironment(const TempDir& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PROGRAMDATA", QString::fromStdString(home / "ProgramData"));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.path()));
  env.insert("HOME", QString::fromStdString(home.path()));
  return env;
}

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QueueReady()) {
      GTEST_SKIP() << "no enabled CUPS queue PDF: cupsd could not start here (scripts/cups.sh)";
    }
  }
};

}  // namespace

TEST_F(PrintingTest, TheCheckListPrintsOnACupsQueue) {
  TempDir home;
  Output demo = RunProgram(DEMO_INSTALLATION_BIN, {QString::fromStdString(home.path())});
  ASSERT_EQ(demo.exitCode, 0) << demo.err;
  const std::set<fs::path> before = PdfFiles();
  QProcess p;
  p.setProcessEnvironment(DemoEnvironment(home));
  p.start(BALANCE_CHECK_BIN,
          {"--batch", "--report", QString::fromStdString(home / "check.vlm"), "--print", "PDF"});
  ASSERT_TRUE(p.waitForFinished(120000));
  // 4: findings listed, and the demo's deleted dataset named as not checked.
  EXPECT_EQ(p.exitCode(), 4) << p.readAllStandardError().toStdString();

  const std::vector<fs::path> printed = NewPdfs(before, 1);
  ASSERT_EQ(printed.size(), 1u) << "one job";
  EXPECT_EQ(PageCount(printed[0]),
            engine::CountPages(engine::ProcessContext(), home / "check.vlm", false));
  const std::string text = Text(printed[0]);
  EXPECT_NE(text.find("チェックリスト"), std::string::npos) << text;
  EXPECT_NE(text.find("山田商店 令和5年度"), std::string::npos) << text;
  // Digits and brackets too: the queue keeps the job's PDF as the program wrote it.
  EXPECT_NE(text.find("[131]"), std::string::npos) << text;
  EXPECT_NE(text.find("2023/04/01"), std::string::npos) << text;
  EXPECT_EQ(WordDirection(printed[0], "チェックリスト"), "across");
}

TEST_F(PrintingTest, AnOrientationChangeStartsAJobOfItsOwn) {
  TempDir dir;
  const std::string file = dir / "turns.vlm";
  std::ofstream(file, std::ios::binary) << "*VELLOMAR*" << std::string(60, '*') << "\r\n"
                                        << std::string(61, '*') << "VELLOMAR*\r\n"
                                        << "TEXT;200;200;Sheet one;\r\nE;\r\n"
                                        << "ORIENTATION;1;\r\nTEXT;200;200;Sheet two;\r\nE;\r\n"
                                        << "TEXT;200;200;Sheet three;\r\n";
  const std::set<fs::path> before = PdfFiles();
  const QString title = QString("bc-turns-%1").arg(getpid());
  Output r = RunProgram(VLM_RENDER_BIN,
                        // CUPS takes a queue's name in any case, and so does the tool.
                        {"--print", "pdf", "--title", title, QString::fromStdString(file)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<fs::path> printed = NewPdfs(before, 3);
  ASSERT_EQ(printed.size(), 3u) << "portrait, landscape, portrait: three jobs";
  const char* words[] = {"one", "two", "three"};
  const char* directions[] = {"across", "up", "across"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(PageCount(printed[i]), 1);
    EXPECT_NE(printed[i].filename().string().find(title.toStdString()), std::string::npos);
    EXPECT_EQ(WordDirection(printed[i], words[i]), directions[i]) << printed[i];
  }
}

// A red box stays red on paper: the job takes the printer's own colour setting.
TEST_F(PrintingTest, ColoursReachThePaper) {
  TempDir dir;
  const std::string file = dir / "red.vlm";
  std::ofstream(file, std::ios::binary) << "*VELLOMAR****\r\n*PAPERSIZE=9\r\n"
                                        << "BOX;200;200;1200;1200;1;0;255;255;0;\r\n";
  const std::set<fs::path> before = PdfFiles();
  const QString title = QString("bc-red-%1").arg(getpid());
  Output r = RunProgram(VLM_RENDER_BIN,
                        {"--print", "PDF", "--title", title, QString::fromStdString(file)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<fs::path> printed = NewPdfs(before, 1);
  ASSERT_EQ(printed.size(), 1u);
  Output pixels =
      RunProgram("pdftoppm",
                 {"-r", "50", "-png", "-singlefile", QString::fromStdString(printed[0].string()),
                  QString::fromStdString(dir / "paper")},
                 60000);
  ASSERT_EQ(pixels.exitCode, 0) << pixels.err;
  QImage paper(QString::fromStdString(dir / "paper.png"));
  ASSERT_FALSE(paper.isNull());
  // The box's middle, 70 mm from the sheet's corner, at 50 dpi.
  const QRgb middle = paper.pixel(140, 140);
  EXPECT_GT(qRed(middle), 200) << std::hex << middle;
  EXPECT_LT(qGreen(middle), 60);
  EXPECT_LT(qBlue(middle), 60);
}

// The printed sheets are the screen's pages: a colour box, a colour picture ANDed over grey, a
// yellow marker (FRECT mode 2) over a black bar, the two diagonal hatches, and the trailing
// page of a longer form on a sheet of its own; the job's PDF read back into pixels.
TEST_F(PrintingTest, ThePrintedSheetsLookAsTheScreensPages) {
  TempDir dir;
  std::ofstream(dir / "red.bmp", std::ios::binary)
      << testsupport::OneRowBmp({qRgb(255, 0, 0), qRgb(255, 255, 255)});
  std::ofstream(dir / "f.vlf", std::ios::binary) << "BOX;1500;2500;1900;2800;1;5;0;0;0;\r\nE;\r\n"
                                                 << "BOX;1000;1000;1300;1300;1;5;0;0;0;\r\n";
  std::ofstream(dir / "p.vlm", std::ios::binary)
      << "*VELLOMAR****\r\n*PAPERSIZE=9\r\n*FORMPRINT=TRUE\r\n*FORMFILE=" << dir / "f.vlf"
      << "\r\n"
      << "BOX;200;200;700;700;1;0;255;255;0;\r\n"
      << "BOX;1000;100;1800;500;1;5;0;8421504;0;\r\n"
      << "IMAGE;1000;100;1800;500;" << dir / "red.bmp"
      << ";1;\r\n"
      << "BOX;100;900;600;1400;1;5;0;0;4;\r\n"
      << "BOX;700;900;1200;1400;1;5;0;0;5;\r\n"
      << "BOX;300;1700;700;1800;1;5;0;0;0;\r\n"
      << "FRECT;100;1600;900;2000;65535;2;\r\n";
  Output png = RunProgram(VLM_RENDER_BIN, {"--png", QString::fromStdString(dir / "page-%d.png"),
                                           "--dpi", "254", QString::fromStdString(dir / "p.vlm")});
  ASSERT_EQ(png.exitCode, 0) << png.err;
  const std::set<fs::path> before = PdfFiles();
  const QString title = QString("bc-sheets-%1").arg(getpid());
  Output r = RunProgram(
      VLM_RENDER_BIN, {"--print", "PDF", "--title", title, QString::fromStdString(dir / "p.vlm")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<fs::path> printed = NewPdfs(before, 1);
  ASSERT_EQ(printed.size(), 1u);
  ASSERT_EQ(PageCount(printed[0]), 2) << "the document's page and the form's second page";
  Output pixels = RunProgram("pdftoppm",
                             {"-r", "254", "-png", QString::fromStdString(printed[0].string()),
                              QString::fromStdString(dir / "sheet")},
                             120000);
  ASSERT_EQ(pixels.exitCode, 0) << pixels.err;
  const QImage screen(QString::fromStdString(dir / "page-1.png"));
  const QImage sheet(QString::fromStdString(dir / "sheet-1.png"));
  const QImage trailing(QString::fromStdString(dir / "sheet-2.png"));
  ASSERT_FALSE(screen.isNull());
  ASSERT_FALSE(sheet.isNull());
  ASSERT_FALSE(trailing.isNull());
  // A4 is 842 points high: a pixel more at 254 dpi than the screen's 297 mm.
  ASSERT_LE(std::abs(sheet.height() - screen.height()), 1);
  ASSERT_LE(std::abs(sheet.width() - screen.width()), 1);

  const struct {
    QPoint at;
    QRgb colour;
    const char* what;
  } spots[] = {
      {{450, 450}, qRgb(255, 0, 0), "the red box"},
      {{1200, 300}, qRgb(128, 0, 0), "red ANDed over grey"},
      {{1600, 300}, qRgb(128, 128, 128), "white ANDed over grey"},
      {{500, 1750}, qRgb(0, 0, 0), "the bar under the marker"},
      {{500, 1900}, qRgb(255, 255, 0), "the marker over white"},
      {{1700, 2650}, qRgb(0, 0, 0), "the form's first page"},
      {{1500, 1500}, qRgb(255, 255, 255), "nothing"},
  };
  for (const auto& s : spots) {
    EXPECT_LT(testsupport::ColourDistance(screen.pixel(s.at), s.colour), 40)
        << "screen: " << s.what;
    EXPECT_LT(testsupport::ColourDistance(sheet.pixel(s.at), screen.pixel(s.at)), 40)
        << "paper: " << s.what << std::hex << " " << sheet.pixel(s.at) << " against "
        << screen.pixel(s.at);
  }
  for (const QImage* image : {&screen, &sheet}) {
    const char* target = image == &screen ? "screen" : "paper";
    EXPECT_EQ(testsupport::HatchDirection(*image, QRect(200, 1000, 300, 300)), 1)
        << target << ": style 4 runs down to the right";
    EXPECT_EQ(testsupport::HatchDirection(*image, QRect(800, 1000, 300, 300)), -1)
        << target << ": style 5 rises";
  }
  EXPECT_LT(qGray(trailing.pixel(1150, 1150)), 60) << "the form's second page";
  EXPECT_GT(qGray(trailing.pixel(450, 450)), 200) << "without the document";
}

// A print system named by its IPv6 address, as lpstat and lp take it, is asked and printed to
// as an IPv4 one is.
TEST_F(PrintingTest, ASchedulerNamedByItsIpv6AddressPrints) {
  if (RunProgram("lpstat", {"-h", "[::1]", "-p", "PDF"}, 10000).exitCode != 0) {
    GTEST_SKIP() << "the scheduler does not listen on IPv6 loopback here";
  }
  TempDir home;
  Output demo = RunProgram(DEMO_INSTALLATION_BIN, {QString::fromStdString(home.path())});
  ASSERT_EQ(demo.exitCode, 0) << demo.err;
  for (const char* server : {"[::1]", "[::1]:631"}) {
    SCOPED_TRACE(server);
    const std::set<fs::path> before = PdfFiles();
    QProcess p;
    QProcessEnvironment env = DemoEnvironment(home);
    env.insert("CUPS_SERVER", server);
    p.setProcessEnvironment(env);
    p.start(BALANCE_CHECK_BIN, {"--batch", "--print", "PDF"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 4) << err;
    EXPECT_EQ(err.find("unknown host"), std::string::npos) << err;
    const std::vector<fs::path> printed = NewPdfs(before, 1);
    ASSERT_EQ(printed.size(), 1u) << "one job";
    EXPECT_NE(Text(printed[0]).find("チェックリスト"), std::string::npos);
  }
}
