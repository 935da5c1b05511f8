// Two engine contexts share no state: two documents drawn at the same time on two threads
// come out exactly as drawn one after the other.
#include "engine/EngineContext.h"
#include "support/ProcessEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/PageRenderer.h"
#include "engine/RecordingCanvas.h"
#include "platform/Cp932.h"
#include "support/TestSystem.h"

using namespace engine;
using platform::Sjis;

namespace {

// One document in one context: its own block (grey scale, size factors, page numbers), its
// own form variables read from its own form file.
struct Document {
  // The context sits on the heap, so the reference taken in MakeDocument still points to it after
  // the Document is moved out on return.
  std::unique_ptr<EngineContext> context = std::make_unique<EngineContext>();
  std::string form, document;
  bool printer = false;  // the second draws as on paper
};

// Everything varies with which (0 or 1), so the two documents draw differently and a mix-up
// between contexts shows in the output.
Document MakeDocument(const testsupport::TempDir& dir, int which) {
  Document run;
  EngineContext& c = *run.context;
  const std::string tag = std::to_string(which);
  // Each document gets its own form file, so the two never overwrite each other's variables.
  run.form = dir / ("form" + tag + ".vlf");
  // The form declares a variable "name" whose colour depends on which; the @ records below fill it
  // with texts like "1-0", which the test later finds by text.
  testsupport::WriteFile(run.form, "&;100;" + std::to_string(300 + 100 * which) + ";name;;12;B;" +
                                       Sjis(which ? "赤" : "青") +
                                       ";;RIGHT;0;0;0;\r\nLINE;0;0;500;0;1;0;0;\r\n");
  run.printer = which == 1;
  // Only the second context draws in grey scale, which is why its red comes out as 0x4C4C4C, 76 in
  // each channel.
  c.block.GrayScale = which == 1;
  c.block.PageBango.PageBango = true;
  c.block.PageBango.PageBangoLeft = 1500 + which;
  c.block.PageBango.PageBangoTop = 300;
  // The size factors differ (0 against 865 and 930), so a context that read the other's state
  // would scale differently.
  c.state.SizeFactorV = which ? 865 : 0;
  c.state.SizeFactorH = which ? 930 : 0;
  c.state.PageNumberList = {Sjis(which ? "(1/2)" : "(1/9)")};
  // The FORM record names this document's own form file.
  std::string page = "FORM;" + run.form + ";TRUE;" + std::to_string(10 * which) + ";0;\r\n";
  for (int i = 0; i < 60; ++i) {
    const std::string y = std::to_string(400 + i * 40 + which);
    // Font sizes cycle through 8 to 12, one step apart between the documents; even rows are green,
    // so row 0's text is green.
    page += Sjis("TEXT;100;" + y + ";残高" + std::to_string(i) + ";ＭＳ 明朝;" +
                 std::to_string(8 + (i + which) % 5) + ";;" + (i % 2 ? "赤" : "緑") + ";\r\n");
    page += "BOX;200;" + y + ";900;" + std::to_string(420 + i * 40) + ";1;0;" +
            std::to_string(i * 4000 + which) + ";" + Sjis("薄網掛") + ";1;\r\n";
    page += "@;name;" + tag + "-" + std::to_string(i) + ";\r\n";
  }
  // E is the end record that closes the page.
  page += "*AUTO*;\r\nE;\r\n";
  run.document = page;
  return run;
}

std::vector<CanvasCall> Draw(Document& run) {
  // Every draw gets a fresh canvas, so the calls recorded come only from this draw.
  RecordingCanvas canvas(run.printer);
  std::istringstream in(run.document);
  // 300 dpi with 300/254 ≈ 1.18 device dots per page unit on both axes.
  DrawPage(*run.context, PageKind::DAT, in, canvas,
           {.dpi = 300, .scaleX = 300 / 254.0, .scaleY = 300 / 254.0});
  return canvas.calls;
}

bool Same(const std::vector<CanvasCall>& a, const std::vector<CanvasCall>& b) {
  if (a.size() != b.size()) return false;
  // Calls match when op, args, text, font, pen and brush are all equal; the copy mode is not
  // compared.
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].op != b[i].op || a[i].args != b[i].args || a[i].text != b[i].text ||
        !(a[i].font == b[i].font) || !(a[i].pen == b[i].pen) || !(a[i].brush == b[i].brush)) {
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(EngineContext, TwoContextsDrawTwoDocumentsAtOnceAsOneAfterTheOther) {
  testsupport::TempDir dir;
  Document first = MakeDocument(dir, 0), second = MakeDocument(dir, 1);
  // These results, drawn one after the other, are the reference for the threaded rounds.
  const std::vector<CanvasCall> alone0 = Draw(first), alone1 = Draw(second);
  ASSERT_GT(alone0.size(), 150u);
  ASSERT_FALSE(Same(alone0, alone1)) << "the two documents must differ to show anything";
  // Each drew with its own context: its form's variable, its colours, its grey scale.
  auto variable = [](const std::vector<CanvasCall>& calls, const std::string& text) {
    for (const CanvasCall& c : calls) {
      if (c.op == "TextOut" && c.text == text) return c;
    }
    return CanvasCall{};
  };
  EXPECT_EQ(variable(alone0, "0-0").font.colour, 0xFF0000) << "blue, from the first form";
  EXPECT_EQ(variable(alone1, "1-0").font.colour, 0x4C4C4C)
      << "red, from the second form, in the grey scale of the second block";
  EXPECT_EQ(variable(alone0, Sjis("残高0")).font.colour, 0x008000) << "green";
  const int32_t grey = variable(alone1, Sjis("残高0")).font.colour;
  EXPECT_TRUE(grey != 0x008000 && (grey & 0xFF) == ((grey >> 8) & 0xFF) &&
              (grey & 0xFF) == grey >> 16)
      << "green in the grey scale of the second block: " << grey;

  // Eight rounds of four draws per thread give many different interleavings; only each thread's
  // last result is kept.
  for (int round = 0; round < 8; ++round) {
    std::vector<CanvasCall> together0, together1;
    // Each thread writes only its own vector, and both are joined before either vector is read.
    std::thread a([&] {
      for (int i = 0; i < 4; ++i) together0 = Draw(first);
    });
    std::thread b([&] {
      for (int i = 0; i < 4; ++i) together1 = Draw(second);
    });
    a.join();
    b.join();
    ASSERT_TRUE(Same(together0, alone0)) << "round " << round;
    ASSERT_TRUE(Same(together1, alone1)) << "round " << round;
  }
  // The process's own context was not touched.
  EXPECT_TRUE(ProcessContext().state.PageNumberList.empty());
  EXPECT_EQ(ProcessContext().forms.Variables[0][1].Name, "");
}
