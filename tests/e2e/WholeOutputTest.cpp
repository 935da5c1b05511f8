// What the tools write is whole or not there: on a disk that fills up, at a SIGKILL in the
// middle, and with a symbolic link planted in an output's place, a check list, a PDF and PNG
// pages are the earlier file byte for byte or the whole new one, and a link is replaced, never
// written through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e/ProgramTest.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"
#include "support/DataFixture.h"
#include "support/TestSystem.h"

using fixture::RegisteredDataset;
using platform::Sjis;

namespace {

class WholeOutputTest : public ProgramTest {
 protected:
  fixture::Installation inst{programData.path()};

  void AddDatasets(int from, int to) {
    for (int rec = from; rec <= to; ++rec) {
      inst.AddDataset(fixture::SampleDataset(rec, Sjis("会社") + std::to_string(rec), "100"));
    }
  }
  Result CheckList(const std::string& report, const std::string& pdf) {
    return Run({"--batch", "--report", QString::fromStdString(report), "--pdf",
                QString::fromStdString(pdf)},
               Env());
  }
};

// A print file of many pages, each with some text.
std::string ManyPages(int pages) {
  std::string doc = "*VELLOMAR****\r\n*PAPERSIZE=9\r\n";
  for (int p = 1; p <= pages; ++p) {
    for (int r = 0; r < 30; ++r) {
      doc += "TEXT;" + std::to_string(100 + 7 * p) + ";" + std::to_string(200 + 80 * r) + ";" +
             Sjis("残高") + std::to_string(p * 1000 + r) + ";;10;;;\r\n";
    }
    if (p < pages) doc += "E;\r\n";
  }
  return doc;
}

}  // namespace

// An earlier, shorter check list rewritten on a disk that fills up stays byte for byte, and
// so does its PDF; the reason names the file.
TEST_F(WholeOutputTest, AFullDiskKeepsTheEarlierCheckList) {
  testsupport::SmallDisk disk(1024);
  if (!disk.Mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  AddDatasets(1, 1);
  const std::string report = disk / "check.vlm", pdf = disk / "check.pdf";
  Result r = CheckList(report, pdf);
  ASSERT_EQ(r.exitCode, 1) << r.err;
  const std::string earlierList = testsupport::ReadFile(report);
  const std::string earlierPdf = testsupport::ReadFile(pdf);
  AddDatasets(2, 30);
  disk.Fill();
  r = CheckList(report, pdf);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("balance-check: the check list was not written: "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(report), std::string::npos) << "the reason names the file: " << r.err;
  EXPECT_TRUE(testsupport::ReadFile(report) == earlierList) << "the earlier list, byte for byte";
  EXPECT_TRUE(testsupport::ReadFile(pdf) == earlierPdf);
  EXPECT_EQ(testsupport::FileNames(disk.path()),
            (std::vector<std::string>{"check.pdf", "check.vlm", "filler", "filler-rest"}));
}

// PNG pages written on two workers to a disk that fills up: each page on the disk is the whole
// page, byte for byte as on a disk with room, and no part of a page is left.
TEST_F(WholeOutputTest, PngPagesOnAFillingDiskAreWholeOrAbsent) {
  testsupport::SmallDisk disk(160);
  if (!disk.Mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  testsupport::WriteFile(home / "doc.vlm", ManyPages(24));
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.path(), "HOME=" + home.path()};
  const std::string roomy = home / "roomy";
  std::filesystem::create_directories(roomy);
  Result r = e2e::RunRaw(VLM_RENDER_BIN,
                         {"--png", roomy + "/p%d.png", "--workers", "2", home / "doc.vlm"}, env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = e2e::RunRaw(VLM_RENDER_BIN, {"--png", disk / "p%d.png", "--workers", "2", home / "doc.vlm"},
                  env);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  int written = 0;
  for (const std::string& name : testsupport::FileNames(disk.path())) {
    SCOPED_TRACE(name);
    ASSERT_EQ(name.rfind("p", 0), 0u) << "nothing else is left on the disk";
    EXPECT_TRUE(testsupport::ReadFile(disk / name) == testsupport::ReadFile(roomy + "/" + name));
    ++written;
  }
  EXPECT_GT(written, 0);
  EXPECT_LT(written, 24);
}

// SIGKILL at any moment of a run that rewrites the check list and its PDF: each file is the
// earlier one or the whole new one, never a part.
TEST_F(WholeOutputTest, AKillLeavesTheEarlierOrTheWholeNewFile) {
  AddDatasets(1, 1);
  const std::string report = home / "check.vlm", pdf = home / "check.pdf";
  ASSERT_EQ(CheckList(report, pdf).exitCode, 1);
  const std::string earlierList = testsupport::ReadFile(report);
  const std::string earlierPdf = testsupport::ReadFile(pdf);
  // The new list runs to some forty pages, so that a kill comes while they are drawn.
  testsupport::AddAccountsWithFindings(
      inst.FolderOf(fixture::SampleDataset(1, "", "")) + "/VOSKEN.fdb", 2000);
  const std::string fresh = home / "fresh.vlm";
  ASSERT_EQ(CheckList(fresh, home / "fresh.pdf").exitCode, 1);
  const std::string newList = testsupport::ReadFile(fresh);
  const std::string newPdf = testsupport::ReadFile(home / "fresh.pdf");
  int earlier = 0, whole = 0;
  for (int delayMs = 10; delayMs <= 400; delayMs += 12) {
    SCOPED_TRACE(delayMs);
    testsupport::WriteFile(report, earlierList);
    testsupport::WriteFile(pdf, earlierPdf);
    QProcess p;
    p.setProcessEnvironment(Env());
    p.start(QStringLiteral(BALANCE_CHECK_BIN),
            {"--batch", "--report", QString::fromStdString(report), "--pdf",
             QString::fromStdString(pdf)});
    ASSERT_TRUE(p.waitForStarted());
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(static_cast<pid_t>(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string list = testsupport::ReadFile(report);
    EXPECT_TRUE(list == earlierList || list == newList) << list.size() << " bytes";
    // A PDF carries its time of making: the new one is whole when it has the new one's size and
    // ends as a PDF does.
    const std::string made = testsupport::ReadFile(pdf);
    EXPECT_TRUE(made == earlierPdf ||
                (made.size() == newPdf.size() && made.rfind("%%EOF") + 6 >= made.size()))
        << made.size() << " bytes";
    (list == earlierList ? earlier : whole) += 1;
  }
  EXPECT_GT(earlier, 0) << "some kill came before the list was in place";
  // What a killed run leaves is its own hidden temporary file at most, never a part under the
  // name.
  for (const std::string& name : testsupport::FileNames(home.path())) {
    EXPECT_TRUE(name[0] != '.' || name.find('~') != std::string::npos) << name;
  }
  // The next whole run removes what the killed ones left, but not the file a live writer holds.
  const std::string live = home / ".check.pdf~live00";
  testsupport::WriteFile(live, "being written");
  const int held = open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  testsupport::WriteFile(home / "doc.vlm", ManyPages(2));
  for (const char* left : {".p1.png~a1b2c3", ".p2.png~ZZ9zz9", ".doc.pdf~Q1w2E3"}) {
    testsupport::WriteFile(home / left, "a killed vlm-render's");
  }
  ASSERT_EQ(CheckList(report, pdf).exitCode, 1);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--png", home / "p%d.png", home / "doc.vlm"},
        std::vector<std::string>{"--pdf", home / "doc.pdf", home / "doc.vlm"}}) {
    const Result r = e2e::RunRaw(VLM_RENDER_BIN, args,
                                 {"XDG_RUNTIME_DIR=" + runtime.path(), "HOME=" + home.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  std::vector<std::string> temporaries;
  for (const std::string& name : testsupport::FileNames(home.path())) {
    if (name.find('~') != std::string::npos) temporaries.push_back(name);
  }
  EXPECT_EQ(temporaries, std::vector<std::string>{".check.pdf~live00"});
  close(held);
}

// A symbolic link planted in an output's place is replaced by the output; what it points at
// (another user's file, or a name that does not exist) is never written or created.
TEST_F(WholeOutputTest, ALinkInAnOutputsPlaceIsReplacedNeverFollowed) {
  AddDatasets(1, 1);
  testsupport::WriteFile(home / "precious", "kept");
  std::filesystem::create_symlink(home / "precious", home / "check.vlm");
  std::filesystem::create_symlink(home / "missing.pdf", home / "check.pdf");
  std::filesystem::create_symlink(home / "missing.png", home / "p1.png");
  Result r = CheckList(home / "check.vlm", home / "check.pdf");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  testsupport::WriteFile(home / "doc.vlm", ManyPages(1));
  r = e2e::RunRaw(VLM_RENDER_BIN, {"--png", home / "p%d.png", home / "doc.vlm"},
                  {"XDG_RUNTIME_DIR=" + runtime.path(), "HOME=" + home.path()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(home / "precious"), "kept");
  for (const char* name : {"check.vlm", "check.pdf", "p1.png"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(std::filesystem::is_symlink(home / name));
    EXPECT_TRUE(std::filesystem::is_regular_file(home / name));
  }
  EXPECT_FALSE(std::filesystem::exists(home / "missing.pdf"));
  EXPECT_FALSE(std::filesystem::exists(home / "missing.png"));
}
