// vlm-render draws PNG pages on several threads: whatever the number of workers, the files,
// the boxes on standard error and the engine's log lines are those of one thread, in page
// order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/ProgramTest.h"
#include "platform/Cp932.h"
#include "support/TestSystem.h"

using e2e::Result;
using platform::Sjis;

namespace {

using testsupport::ReadFile;

// The log without its time stamps ("yy/mm/dd hh:nn:ss  ").
std::string LogLines(const std::string& log) {
  std::istringstream in(log);
  std::string line, lines;
  while (std::getline(in, line)) lines += line.size() > 19 ? line.substr(19) + "\n" : line + "\n";
  return lines;
}

// Pages that differ from each other in everything a page carries: form variables,
// orientation, hatches, and on some pages a broken picture whose log line names the
// page (its first bytes), and on others a sub-form that is missing.
void WriteDocument(const testsupport::TempDir& dir, int pages) {
  testsupport::WriteFile(dir / "form.vlf",
                         "&;100;300;name;;12;B;" + Sjis("青") +
                             ";;RIGHT;0;0;0;\r\nLINE;0;0;1500;0;1;0;0;\r\nE;\r\n" +
                             "&;100;400;name;;9;;" + Sjis("赤") + ";;LEFT;0;0;0;\r\n" +
                             "BOX;50;50;1000;1000;1;0;0;" + Sjis("薄網掛") + ";1;\r\n");
  std::string doc =
      "*VELLOMAR****\r\n*PAPERSIZE=9\r\n*FORMFILE=" + dir / "form.vlf" + "\r\n*FORMPRINT=TRUE\r\n";
  for (int p = 1; p <= pages; ++p) {
    if (p % 4 == 2) doc += "ORIENTATION;1;\r\n";
    doc += "@;name;" + Sjis("頁") + std::to_string(p) + ";\r\n";
    for (int r = 0; r < 20; ++r) {
      doc += "TEXT;" + std::to_string(100 + 30 * p) + ";" + std::to_string(500 + 60 * r) + ";" +
             Sjis("残高") + std::to_string(p * 100 + r) + ";" + Sjis("ＭＳ 明朝") + ";" +
             std::to_string(8 + r % 6) + ";;" + Sjis(r % 2 ? "赤" : "黒") + ";\r\n";
    }
    if (p % 3 == 0) {
      const std::string picture = dir / ("bad" + std::to_string(p) + ".jpg");
      testsupport::WriteFile(picture, std::string(1, static_cast<char>('A' + p)) + "broken");
      doc += "IMAGE;100;100;600;600;" + picture + ";0;\r\n";
    }
    if (p % 5 == 0) doc += "FORM;" + dir / ("gone" + std::to_string(p) + ".vlf") + ";TRUE;0;0;\r\n";
    if (p < pages) doc += "E;\r\n";
  }
  testsupport::WriteFile(dir / "doc.vlm", doc);
}

struct Output {
  Result run;
  std::string log;
  std::vector<std::string> pngs;
};

Output Render(const testsupport::TempDir& dir, const std::string& name,
              std::vector<std::string> options) {
  const std::string home = dir / name;
  std::filesystem::create_directories(home);
  options.insert(options.end(), {"--png", home + "/p%d.png", dir / "doc.vlm"});
  Output o;
  o.run = e2e::RunRaw(VLM_RENDER_BIN, options, {"XDG_RUNTIME_DIR=" + dir.path(), "HOME=" + home});
  o.log = LogLines(ReadFile(home + "/Documents/Vellomar_Error.log"));
  for (int p = 1; std::filesystem::exists(home + "/p" + std::to_string(p) + ".png"); ++p) {
    o.pngs.push_back(ReadFile(home + "/p" + std::to_string(p) + ".png"));
  }
  return o;
}

}  // namespace

TEST(RenderWorkers, PagesDrawnOnSeveralThreadsAreThoseOfOneThread) {
  testsupport::TempDir dir;
  WriteDocument(dir, 23);
  const Output one = Render(dir, "one", {"--workers", "1"});
  ASSERT_EQ(one.run.exitCode, 0) << one.run.err;
  ASSERT_EQ(one.pngs.size(), 23u);
  // What must come out in page order is there to be ordered.
  EXPECT_NE(one.log.find("0x44 0x62"), std::string::npos) << one.log;          // page 3's "Db"
  EXPECT_LT(one.log.find("0x44 0x62"), one.log.find("0x4d 0x62")) << one.log;  // page 12's
  EXPECT_NE(one.pngs[0], one.pngs[1]);

  const struct {
    std::vector<std::string> options;
  } cases[] = {{{"--workers", "2"}}, {{"--workers", "4"}}, {{"--workers", "40"}}, {{}}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const Output many = Render(dir, "many" + std::to_string(n++), c.options);
    EXPECT_EQ(many.run.exitCode, 0);
    EXPECT_EQ(many.run.err, one.run.err);
    EXPECT_EQ(many.log, one.log);
    ASSERT_EQ(many.pngs.size(), one.pngs.size());
    for (size_t p = 0; p < one.pngs.size(); ++p) {
      EXPECT_TRUE(many.pngs[p] == one.pngs[p]) << "page " << p + 1 << " differs";
    }
  }
}

TEST(RenderWorkers, APageRangeOnSeveralThreadsIsThatRangeOfOneThread) {
  testsupport::TempDir dir;
  WriteDocument(dir, 12);
  const Output one = Render(dir, "one", {"--workers", "1", "--pages", "4-10"});
  // The same options given as --name=value.
  const Output many = Render(dir, "many", {"--workers=3", "--pages=4-10"});
  ASSERT_EQ(one.run.exitCode, 0) << one.run.err;
  EXPECT_EQ(many.run.err, one.run.err);
  EXPECT_EQ(many.log, one.log);
  EXPECT_FALSE(std::filesystem::exists(dir / "many/p3.png"));
  for (int p = 4; p <= 10; ++p) {
    const std::string name = "/p" + std::to_string(p) + ".png";
    EXPECT_TRUE(ReadFile(dir / "one" + name) == ReadFile(dir / "many" + name)) << "page " << p;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "many/p11.png"));
}

TEST(RenderWorkers, AFailedPageStopsTheRunWithThePagesBeforeIt) {
  testsupport::TempDir dir;
  WriteDocument(dir, 12);
  std::filesystem::create_directories(dir / "out");
  // Page 6's name is taken by a folder: it cannot be written, and nothing after it is.
  std::filesystem::create_directories(dir / "out/p6.png");
  Result r =
      e2e::RunRaw(VLM_RENDER_BIN, {"--workers", "3", "--png", dir / "out/p%d.png", dir / "doc.vlm"},
                  {"LANG=en_US.UTF-8", "XDG_RUNTIME_DIR=" + dir.path(), "HOME=" + dir.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot render"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "out/p5.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out/p7.png"));
}

TEST(RenderWorkers, WorkersAreCountedFromOne) {
  testsupport::TempDir dir;
  WriteDocument(dir, 2);
  for (const char* bad : {"0", "-2", "x"}) {
    Result r =
        e2e::RunRaw(VLM_RENDER_BIN, {"--workers", bad, "--png", dir / "p%d.png", dir / "doc.vlm"},
                    {"XDG_RUNTIME_DIR=" + dir.path(), "HOME=" + dir.path()});
    EXPECT_EQ(r.exitCode, 2) << bad;
    EXPECT_NE(r.err.find("--workers"), std::string::npos) << r.err;
  }
}
