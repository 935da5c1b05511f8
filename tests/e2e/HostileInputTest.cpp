// The programs' front ends under hostile input: every case ends with an exit status and one
// line that names the file, never an abort; names are used as the bytes given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/ProgramTest.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"
#include "support/TestSystem.h"

namespace {

// All vlm-render runs in this file go through this helper, with English messages and one shared
// temporary home.
Result RunRender(const std::vector<std::string>& args) {
  // Static, so the folder is made on the first call and shared by every later call in the process,
  // including those made from other tests.
  static testsupport::TempDir home;  // where the engine's log goes
  return e2e::RunRaw(VLM_RENDER_BIN, args,
                     {"LANG=en_US.UTF-8", "XDG_RUNTIME_DIR=" + home.path(), "HOME=" + home.path()});
}

// Written with CRLF line ends. The test that names pages with %03d expects page-001 and page-002
// from this text, so the TEXT line after E; lands on a second page.
const char* const kPage =
    "*VELLOMAR****\r\n*PAPERSIZE=9\r\nTEXT;100;100;x;\r\nE;\r\nTEXT;1;1;y;\r\n";

}  // namespace

TEST(VlmRenderHostile, BadInputsEndWithOneLineNamingTheFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "p.vlm", kPage);
  // The form file named here is never created, so loading it fails.
  testsupport::WriteFile(dir / "formless.vlm",
                         "*VELLOMAR****\r\n*FORMFILE=" + dir / "gone.vlf" + "\r\nE;\r\n");
  // Opening a named pipe for reading would wait for a writer that never comes, so this case only
  // finishes if the pipe is refused before it is read.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string line;
  } cases[] = {
      {{"--png", dir / "o%d.png", "/dev/zero"}, 1, "vlm-render: /dev/zero: is not a regular file"},
      {{"--png", dir / "o%d.png", dir / "fifo"},
       1,
       "vlm-render: " + dir / "fifo" + ": is not a regular file"},
      {{"--png", dir / "o%d.png", dir.path()}, 1, "vlm-render: " + dir.path() + ": is a folder"},
      {{"--pdf", dir / "o.pdf", dir / "missing.vlm"},
       1,
       "vlm-render: " + dir / "missing.vlm" + ": No such file or directory"},
      {{"--pdf", dir / "o.pdf", dir / "formless.vlm"},
       1,
       "vlm-render: the form file " + dir / "gone.vlf" + ": No such file or directory"},
      {{"--pdf", dir / "o.pdf", "--form", dir / "gone.vlf", dir / "p.vlm"},
       1,
       "vlm-render: the form file " + dir / "gone.vlf" + ": No such file or directory"},
      {{"--pdf", dir / "no/such/folder/o.pdf", dir / "p.vlm"},
       1,
       "vlm-render: cannot render " + dir / "p.vlm" + " into " + dir / "no/such/folder/o.pdf" +
           ": No such file or directory"},
  };
  for (const Case& c : cases) {
    Result r = RunRender(c.args);
    EXPECT_EQ(r.exitCode, c.status) << c.line << "\n" << r.err;
    // Standard error must be exactly this one line, with no hint or second line.
    EXPECT_EQ(r.err, c.line + "\n");
  }
  // Several cases aimed at o.pdf and all of them failed, so none of them left a partial file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "o.pdf")) << "no half-written output";
}

TEST(VlmRenderHostile, OnlyOnePageNumberMayStandInThePngName) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "p.vlm", kPage);
  // Each pattern must be refused with status 2. The list covers two conversions, %s, %n, an
  // escaped %% that leaves no conversion, no conversion at all, %x, a flag, a huge width and a
  // lone trailing %.
  for (const char* pattern : {"o%s%s.png", "o%n.png", "o%d%d.png", "o%%d.png", "o.png", "o%x.png",
                              "o%-5d.png", "o%99999999999d.png", "o%d%"}) {
    Result r = RunRender({"--png", dir / pattern, dir / "p.vlm"});
    EXPECT_EQ(r.exitCode, 2) << pattern << ": " << r.err;
    EXPECT_EQ(r.err.rfind("vlm-render: the page name ", 0), 0u) << r.err;
  }
  // %03d pads with zeros, so page 1 is written as page-001.png.
  Result r = RunRender({"--png", dir / "page-%03d.png", dir / "p.vlm"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "page-001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "page-002.png"));
}

TEST(VlmRenderHostile, NamesAreTheBytesGiven) {
  testsupport::TempDir dir;
  // \xe9 alone is Latin-1 and not valid UTF-8, so any conversion of the name would change its
  // bytes.
  const std::string input = dir / "caf\xe9.vlm";  // Latin-1, no UTF-8
  testsupport::WriteFile(input, kPage);
  Result r = RunRender({"--pdf", dir / "r\xe9sum\xe9.pdf", input});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "r\xe9sum\xe9.pdf"));
  r = RunRender({"--png", dir / "\xff%d.png", input});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The literal is split because "\xff2" would be read as one hex escape, \xff2, and not as \xff
  // followed by '2'.
  EXPECT_TRUE(std::filesystem::exists(dir / "\xff"
                                            "2.png"));
  // There are four entries: the input, the PDF, \xff1.png and \xff2.png. A copy written under a
  // converted name would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            4)
      << "no file under another name";
}

TEST_F(ProgramTest, CheckListNamesAreTheBytesGiven) {
  fixture::Installation inst(programData.path());
  inst.AddDataset(fixture::SampleDataset(1, platform::Sjis("山田商店 令和5年度"), "100"));
  const std::string report = home / "caf\xe9.vlm", pdf = home / "r\xe9sum\xe9.pdf";
  // Both output names carry Latin-1 bytes. The run uses only the fixture's folders and has no
  // LANG.
  Result r = e2e::RunRaw(BALANCE_CHECK_BIN, {"--batch", "--report", report, "--pdf", pdf},
                         {"XDG_RUNTIME_DIR=" + runtime.path(), "PROGRAMDATA=" + programData.path(),
                          "HOME=" + home.path()});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // More than 1000 bytes in each file at exactly the given name shows the output went there and
  // was not written elsewhere.
  EXPECT_GT(std::filesystem::file_size(report), 1000u);
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
}

// A full disk: /dev/full fails every write with ENOSPC, and is a device the tool must not remove.
TEST_F(ProgramTest, AFullDiskIsReportedAndNoOutputIsLeftHalfWritten) {
  fixture::Installation inst(programData.path());
  inst.AddDataset(fixture::SampleDataset(1, platform::Sjis("山田商店 令和5年度"), "100"));
  // Each output option is pointed in turn at a device where every write fails.
  for (const char* option : {"--pdf", "--report"}) {
    Result r = Run({"--batch", option, "/dev/full"}, Env());
    EXPECT_EQ(r.exitCode, 3) << option << ": " << r.err;
    // The findings on standard output still appear although the written output fails.
    EXPECT_NE(r.out.find("山田商店"), std::string::npos) << "the findings still come";
    // This takes the last line of standard error, sliced the same way as the reason line in the
    // command-line test.
    const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
    EXPECT_EQ(last.rfind("balance-check: the check list was not written: ", 0), 0u) << r.err;
    // Removing a half-written output must not unlink a device given as the target.
    EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "a device is never removed";
  }
  testsupport::WriteFile(home / "p.vlm", kPage);
  // RunRender uses its own static home, not this fixture's home, though the input page sits in the
  // fixture's home.
  Result r = RunRender({"--pdf", "/dev/full", home / "p.vlm"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "vlm-render: cannot render " + home / "p.vlm" +
                       " into /dev/full: No space left on device\n");
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// LOCAL mode attaches through the embedded engine only: a file it cannot open is never
// retried through a server on localhost with the tool's login.
TEST_F(ProgramTest, LocalModeOpensNoNetworkSocket) {
  // std::system returns nonzero when strace cannot be run, so the test is skipped and not failed.
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  fixture::Installation inst(programData.path());
  fixture::RegisteredDataset gone = fixture::SampleDataset(1, platform::Sjis("削除済み"), "100");
  // The dataset is registered, but no database file is made for it, so opening it fails.
  gone.createDatabase = false;
  inst.AddDataset(gone);
  inst.AddDataset(fixture::SampleDataset(2, platform::Sjis("山田商店"), "100"));
  const std::string trace = home / "connect.trace";
  Result r =
      e2e::RunRaw("/usr/bin/strace",
                  {"-f", "-qq", "-e", "trace=connect", "-o", trace, BALANCE_CHECK_BIN, "--batch"},
                  {"XDG_RUNTIME_DIR=" + runtime.path(), "PROGRAMDATA=" + programData.path(),
                   "HOME=" + home.path()});
  // Status 4 is expected because of the dataset that cannot be opened.
  EXPECT_EQ(r.exitCode, 4) << r.err;
  std::ifstream in(trace);
  std::string line;
  ASSERT_TRUE(in.is_open()) << "strace ran";
  while (std::getline(in, line)) EXPECT_EQ(line.find("AF_INET"), std::string::npos) << line;
}

// What a job does not need is not started: a batch check that prints no check list (none, or
// one kept as a file or drawn into a PDF), and vlm-render drawing images or a PDF, never load
// the print system's client.
TEST_F(ProgramTest, JobsThatPrintNothingDoNotStartThePrintSystem) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  fixture::Installation inst(programData.path());
  inst.AddDataset(fixture::SampleDataset(1, platform::Sjis("山田商店"), "100"));
  testsupport::WriteFile(home / "p.vlm", kPage);
  const std::vector<std::string> env = {"LANG=en_US.UTF-8", "XDG_RUNTIME_DIR=" + runtime.path(),
                                        "PROGRAMDATA=" + programData.path(), "HOME=" + home.path()};
  // Each job gives its command and the exit status it must end with.
  const struct {
    std::vector<std::string> command;
    int status;
  } jobs[] = {
      {{BALANCE_CHECK_BIN, "--batch"}, 1},
      {{BALANCE_CHECK_BIN, "--batch", "--report", home / "c.vlm", "--pdf", home / "c.pdf"}, 1},
      {{VLM_RENDER_BIN, "--png", home / "o%d.png", home / "p.vlm"}, 0},
      {{VLM_RENDER_BIN, "--pdf", home / "o.pdf", home / "p.vlm"}, 0}};
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.command[1]);
    // One trace file is reused for every job. Without -A, strace replaces its contents on each
    // run.
    const std::string trace = home / "open.trace";
    std::vector<std::string> args = {"-f", "-qq", "-e", "trace=openat", "-o", trace};
    args.insert(args.end(), job.command.begin(), job.command.end());
    Result r = e2e::RunRaw("/usr/bin/strace", args, env);
    EXPECT_EQ(r.exitCode, job.status) << r.err;
    const std::string opened = testsupport::ReadFile(trace);
    // Some openat must appear, so an empty trace cannot pass the check below.
    ASSERT_NE(opened.find("openat"), std::string::npos) << "strace ran";
    // No path opened by any process contains libcups, so the print client library was never
    // loaded.
    EXPECT_EQ(opened.find("libcups"), std::string::npos);
  }
  // With a check list to print the printer is there, as it must be, once the print system
  // answers (a queue that does not exist: no job is sent).
  if (std::system("lpstat -r 2>/dev/null | grep -q 'is running'") != 0) return;
  const std::string trace = home / "print.trace";
  const Result printed = e2e::RunRaw("/usr/bin/strace",
                                     {"-f", "-qq", "-e", "trace=openat", "-o", trace,
                                      BALANCE_CHECK_BIN, "--batch", "--print", "NoSuchQueue"},
                                     env);
  EXPECT_EQ(printed.exitCode, 3) << printed.err;
  EXPECT_NE(printed.err.find("no printer queue NoSuchQueue"), std::string::npos) << printed.err;
  // With --print, the client library is loaded even though the queue does not exist.
  EXPECT_NE(testsupport::ReadFile(trace).find("libcups"), std::string::npos);
}

// A loop of symbolic links in a database's place is a database that cannot be opened.
TEST_F(ProgramTest, SymbolicLinkLoopsAreDatabasesThatCannotBeOpened) {
  fixture::Installation inst(programData.path());
  fixture::RegisteredDataset looped = fixture::SampleDataset(1, platform::Sjis("輪"), "100");
  looped.createDatabase = false;
  inst.AddDataset(looped);
  const std::string dataset = inst.FolderOf(looped);
  std::filesystem::create_directories(dataset);
  // The two links point at each other, so resolving either one fails with too many levels of
  // links.
  std::filesystem::create_symlink(dataset + "/other", dataset + "/VOSKEN.fdb");
  std::filesystem::create_symlink(dataset + "/VOSKEN.fdb", dataset + "/other");
  Result r = RunBatch();
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_NE(r.err.find("Too many levels of symbolic links\n"), std::string::npos) << r.err;

  // The system database is moved aside and replaced by a link to itself, a loop of one link.
  const std::string system = inst.SystemFolder() + "/VOSKENDEF.FDB";
  std::filesystem::rename(system, system + ".old");
  std::filesystem::create_symlink(system, system);
  // With Japanese messages, the refusal and the system's text for the loop both appear in
  // Japanese, and the status is 2.
  r = Run({"--batch"}, JapaneseEnv());
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("balance-check: システムデータベースを開けません。\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("シンボリックリンクの階層が多すぎます\n"), std::string::npos) << r.err;
}

// Picture bombs: a few bytes that claim gigapixels end the page cleanly and quickly.
TEST(VlmRenderHostile, PictureBombsAreRefused) {
  testsupport::TempDir dir;
  std::string bmp = "BM";
  // Both helpers append values in little-endian byte order, as BMP stores them.
  auto put32 = [&bmp](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp += static_cast<char>(v >> (8 * i));
  };
  auto put16 = [&bmp](uint16_t v) {
    bmp += static_cast<char>(v), bmp += static_cast<char>(v >> 8);
  };
  // File header: size 70 is 14 + 40 + 16. The pixel data starts at offset 54, which is 14 + 40.
  put32(70), put32(0), put32(54);
  // Info header: 40 bytes, 30000 × 30000 pixels, 1 plane, 24 bits per pixel, no compression, image
  // size 0.
  put32(40), put32(30000), put32(30000), put16(1), put16(24), put32(0), put32(0);
  // 2835 pixels per metre in each direction, and no palette counts.
  put32(2835), put32(2835), put32(0), put32(0);
  // Only 16 bytes of pixels follow, where 30000 rows of 90000 bytes each would be needed, 2.7 GB
  // in all.
  bmp += std::string(16, '\xFF');
  testsupport::WriteFile(dir / "bomb.bmp", bmp);
  testsupport::WriteFile(dir / "p.vlm", "*VELLOMAR****\r\n*PAPERSIZE=9\r\nIMAGE;100;100;600;600;" +
                                            dir / "bomb.bmp" + ";0;\r\nE;\r\n");
  Result r = e2e::RunRaw(VLM_RENDER_BIN, {"--png", dir / "o%d.png", dir / "p.vlm"},
                         {"XDG_RUNTIME_DIR=" + dir.path(), "HOME=" + dir.path()});
  // The bad picture does not fail the run. It is only noted in the log under HOME/Documents.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::ifstream log(dir / "Documents/Vellomar_Error.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("cannot read the bitmap"), std::string::npos) << text.str();
}
