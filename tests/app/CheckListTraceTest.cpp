// The demo check list as the page renderer draws it, pinned call by call: any change to what
// is drawn shows up here, and in review as a change of the trace file beside this test.
// BC_UPDATE_TRACES=1 writes the trace anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/Form1.h"
#include "engine/EngineContext.h"
#include "engine/PageLocation.h"
#include "engine/RecordingCanvas.h"
#include "platform/Cp932.h"
#include "support/EngineFixture.h"
#include "support/ProcessEngine.h"
#include "support/TestSystem.h"

using namespace app;
using platform::Sjis;

namespace {

// Writes one line per canvas call: the operation, its integer arguments, the pen and the brush. A
// TextOut also gives its font, opacity, background and text, with face and text in UTF-8 so the
// pinned file reads as UTF-8.
std::string Trace(const engine::CanvasCall& c) {
  std::ostringstream line;
  line << c.op;
  for (int32_t a : c.args) line << ' ' << a;
  line << " | pen " << c.pen.width << ' ' << static_cast<int>(c.pen.style) << ' ' << c.pen.colour
       << " | brush " << c.brush.colour << ' ' << static_cast<int>(c.brush.style);
  if (c.op == "TextOut") {
    line << " | font " << platform::Cp932ToUtf8(c.font.face) << ' ' << c.font.height << ' '
         << c.font.bold << c.font.italic << c.font.underline << c.font.strikeOut << ' '
         << c.font.charset << ' ' << c.font.colour << " | " << c.opaque << ' ' << c.background
         << " | " << platform::Cp932ToUtf8(c.text);
  }
  return line.str();
}

class CheckListTraceTest : public testsupport::EngineFixture {
 protected:
  testsupport::TempDir dir;
  testsupport::TestSystemInfo system;
  testsupport::TestAppControl control;
  TForm1 form{control, system, engine::ProcessContext()};
};

}  // namespace

TEST_F(CheckListTraceTest, TheDemoCheckListIsDrawnAsPinned) {
  // The report lines of the demo installation's run.
  form.ReportList = std::make_unique<TStringList>();
  // Ten report lines for four datasets; dataset 7 lists account 721 twice.
  for (const char* line :
       {"1;1;2023/04/01 ～ 2024/03/31;山田商店 令和5年度", "2;131;普通預金", "2;151;売掛金",
        "1;3;2023/01/01 ～ 2023/12/31;鈴木不動産 令和5年分", "2;321;未払金",
        "1;7;2023/04/01 ～ 2024/03/31;健和会 令和5年度", "2;721;地代家賃", "2;721;地代家賃",
        "1;8;2023/04/01 ～ 2024/03/31;山田商店・佐藤工務店 合算", "2;311;買掛金"}) {
    form.ReportList->push_back(Sjis(line));
  }
  form.Vellomar1->DataFile = dir / "check.vlm";
  form.ComposeCheckList(false);
  // The run block, the page totals and the current page are set before drawing, so page number
  // fields on page 1 have their values.
  engine::TPVLMDEF& block = form.Vellomar1->PrepareRunBlock(engine::ProcessContext());
  engine::SetPageNumberTotals(engine::ProcessContext(), "", block.DataFile.str());
  engine::Engine().CurrentPageNo = 1;
  std::ifstream file(dir / "check.vlm", std::ios::binary);
  engine::SkipToPage(file, 1, false);
  engine::RecordingCanvas canvas;
  // RecordingCanvas keeps every call DrawPage makes for page 1 of the print file, in order.
  engine::DrawPage(engine::ProcessContext(), engine::PageKind::DAT, file, canvas, {});

  std::string drawn;
  for (const engine::CanvasCall& c : canvas.calls) drawn += Trace(c) + "\n";
  const std::string pinned = CHECK_LIST_TRACE;
  // An update writes the pinned file before it is read back, so a run with BC_UPDATE_TRACES=1
  // compares against what it has just written.
  if (const char* update = std::getenv("BC_UPDATE_TRACES"); update && *update == '1') {
    std::ofstream(pinned, std::ios::binary | std::ios::trunc) << drawn;
  }
  std::ifstream in(pinned, std::ios::binary);
  ASSERT_TRUE(in) << "no pinned trace; run with BC_UPDATE_TRACES=1 to write " << pinned;
  std::stringstream expected;
  expected << in.rdbuf();
  std::istringstream a(expected.str()), b(drawn);
  std::string want, got;
  // The loop compares line by line so a failure names the first call that differs. A side that
  // runs out reads "(no more calls)", so a trace that is shorter or longer also fails at its first
  // extra call.
  for (int n = 1;; ++n) {
    const bool moreWant = static_cast<bool>(std::getline(a, want));
    const bool moreGot = static_cast<bool>(std::getline(b, got));
    if (!moreWant && !moreGot) break;
    ASSERT_EQ(moreGot ? got : "(no more calls)", moreWant ? want : "(no more calls)")
        << "call " << n << " differs from " << pinned;
  }
}
