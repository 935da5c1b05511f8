// Both programs answer --help, -h and --version on standard output with status 0, and refuse
// an unknown option on standard error with status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/ProgramTest.h"
#include "platform/Version.h"
#include "support/TestSystem.h"

TEST(CommandLine, HelpVersionAndUnknownOptions) {
  // A fresh temporary folder serves as HOME and XDG_RUNTIME_DIR, so no run reads or writes the
  // real user's files. LANG is fixed to English so the messages match the English texts in the
  // table.
  testsupport::TempDir home;
  const std::vector<std::string> env = {"HOME=" + home.path(), "XDG_RUNTIME_DIR=" + home.path(),
                                        "LANG=en_US.UTF-8"};
  // Copied into a std::string so that "name " + version + "\n" in the table joins a literal and a
  // string.
  const std::string version = platform::kVersion;
  const struct {
    std::string program;
    std::vector<std::string> args;
    int status;
    // outStart must be a prefix of standard output. An empty outStart matches any output, and for
    // refused runs output must be empty anyway. errHas must appear in the last line of standard
    // error.
    std::string outStart, errHas;
  } cases[] = {
      {BALANCE_CHECK_BIN, {"--help"}, 0, "usage: balance-check", ""},
      {BALANCE_CHECK_BIN, {"-h"}, 0, "usage: balance-check", ""},
      {BALANCE_CHECK_BIN, {"--version"}, 0, "balance-check " + version + "\n", ""},
      {BALANCE_CHECK_BIN, {"--frobnicate"}, 2, "", "unknown option --frobnicate"},
      {BALANCE_CHECK_BIN, {"--batch", "stray"}, 2, "", "unexpected argument stray"},
      {BALANCE_CHECK_BIN, {"--batch", "--", "--json"}, 2, "", "unexpected argument --json"},
      {BALANCE_CHECK_BIN, {"--batch=yes"}, 2, "", "--batch takes no value"},
      {BALANCE_CHECK_BIN, {"--batch", "--workers=0"}, 2, "", "--workers takes a number from 1"},
      {BALANCE_CHECK_BIN, {"--batch", "--workers=4", "--pdf="}, 2, "", "--pdf takes no empty"},
      {BALANCE_CHECK_BIN, {"--workers", "0", "--batch"}, 2, "", "--workers"},
      {BALANCE_CHECK_BIN,
       {"--json"},
       2,
       "",
       "--json, --quiet, --report, --pdf and --print go with --batch"},
      // An empty or a missing value asks for nothing: it is refused, never ignored.
      {BALANCE_CHECK_BIN, {"--batch", "--pdf", ""}, 2, "", "--pdf takes no empty value"},
      {BALANCE_CHECK_BIN, {"--batch", "--report", ""}, 2, "", "--report takes no empty value"},
      {BALANCE_CHECK_BIN, {"--batch", "--print", ""}, 2, "", "--print takes no empty value"},
      {BALANCE_CHECK_BIN, {"--batch", "--workers", ""}, 2, "", "--workers takes no empty value"},
      {BALANCE_CHECK_BIN, {"--batch", "--report"}, 2, "", "--report needs a value"},
      {BALANCE_CHECK_BIN, {"--batch", "--workers"}, 2, "", "--workers needs a value"},
      {VLM_RENDER_BIN, {"--help"}, 0, "usage: vlm-render", ""},
      {VLM_RENDER_BIN, {"-h"}, 0, "usage: vlm-render", ""},
      {VLM_RENDER_BIN, {"--version"}, 0, "vlm-render " + version + "\n", ""},
      {VLM_RENDER_BIN, {"--frobnicate"}, 2, "", "unknown option --frobnicate"},
      {VLM_RENDER_BIN, {"--pdf", "x.pdf", "--dpi"}, 2, "", "--dpi needs a value"},
      {VLM_RENDER_BIN, {"--pdf=x.pdf", "--dpi=many", "p.vlm"}, 2, "", "--dpi takes a whole number"},
      {VLM_RENDER_BIN, {"--pdf=x.pdf", "--pages=3-1", "p.vlm"}, 2, "", "--pages takes A-B"},
      {VLM_RENDER_BIN, {"--pdf=x.pdf", "a.vlm", "b.vlm"}, 2, "", "unexpected argument b.vlm"},
      // A value that looks like an option is a value forgotten, not a file named so.
      {BALANCE_CHECK_BIN, {"--batch", "--pdf", "--json"}, 2, "", "--pdf needs a value"},
      {BALANCE_CHECK_BIN, {"--batch", "--report", "--pdf", "x.pdf"}, 2, "", "--report needs a"},
      {BALANCE_CHECK_BIN, {"--batch", "--print", "-PDF"}, 2, "", "--print needs a value"},
      {BALANCE_CHECK_BIN, {"--batch", "--workers", "-2"}, 2, "", "--workers needs a value"},
      {BALANCE_CHECK_BIN, {"--batch", "--pdf", "-"}, 2, "", "--pdf needs a value"},
      {BALANCE_CHECK_BIN, {"--batch", "--pdf=-"}, 2, "", "--pdf - would be standard output"},
      {BALANCE_CHECK_BIN, {"--batch", "--report=-"}, 2, "", "--report - would be standard"},
      {BALANCE_CHECK_BIN, {"--batch", "--pdf", "a.pdf", "--pdf", "b.pdf"}, 2, "", "--pdf is given"},
      {BALANCE_CHECK_BIN, {"--batch", "--batch"}, 2, "", "--batch is given twice"},
      {VLM_RENDER_BIN, {"--pdf", "--gray", "p.vlm"}, 2, "", "--pdf needs a value"},
      {VLM_RENDER_BIN, {"--pdf=-", "p.vlm"}, 2, "", "--pdf - would be standard output"},
      {VLM_RENDER_BIN, {"--png=a%d.png", "--png=b%d.png", "p.vlm"}, 2, "", "--png is given twice"},
      {VLM_RENDER_BIN, {"p.vlm"}, 2, "", "one of --png, --pdf and --print is needed"},
      {VLM_RENDER_BIN, {"--pdf=x.pdf", "--png=p%d.png", "p.vlm"}, 2, "", "one of --png, --pdf"},
      {VLM_RENDER_BIN, {"--pdf=x.pdf"}, 2, "", "a PRINTFILE is needed"},
  };
  for (const auto& c : cases) {
    // Each case is labelled by its last argument only, so "--batch -- --json" shows as "--json",
    // and several vlm-render cases share the label "p.vlm".
    SCOPED_TRACE(c.program + " " + c.args.back());
    // Each program runs with only the three variables above in its environment.
    const e2e::Result r = e2e::RunRaw(c.program, c.args, env);
    EXPECT_EQ(r.exitCode, c.status) << r.err;
    // rfind with position 0 can only match at the start, so the result is 0 exactly when out
    // begins with outStart. For example, output "usage: balance-check ..." against "usage:
    // balance-check" gives 0.
    EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
    if (c.status == 0) {
      // Help and version go wholly to standard output.
      EXPECT_EQ(r.err, "");
    } else {
      // A refused command line prints nothing on standard output.
      EXPECT_EQ(r.out, "");
      // The reason is the last line, a hint to --help may stand before it; never the usage.
      const size_t lastLine = r.err.rfind('\n', r.err.size() - 2) + 1;
      EXPECT_NE(r.err.find(c.errHas, lastLine), std::string::npos) << r.err;
      // The usage text is never printed with an error.
      EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
      // At most two lines: an optional hint and the reason.
      EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
  }
}
