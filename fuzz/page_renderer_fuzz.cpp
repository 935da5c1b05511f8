// Arbitrary bytes as a print file and a form file, through page location and DrawPage
// on the recording canvas. The input is split at its first NUL byte (form file after it).
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/PageLocation.h"
#include "engine/PageRenderer.h"
#include "engine/RecordingCanvas.h"
#include "engine/RunBlock.h"
#include "platform/Dialogs.h"

namespace {

struct QuietDialogs : platform::Dialogs {
  void MessageBox(const std::string&, const std::string&, platform::MessageIcon) override {}
  bool Question(const std::string&, const std::string&, bool d) override { return d; }
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string& d) override {
    return d;
  }
  std::optional<std::string> OpenFileName(const std::string&, const std::string&,
                                          const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> SaveFileName(const std::string&, const std::string&,
                                          const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

std::string Scratch(const char* name) {
  return "/tmp/vlm-fuzz-" + std::to_string(getpid()) + "-" + name;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietDialogs dialogs;
  static bool once = [] {
    platform::SetCurrentDialogs(&dialogs);
    engine::SetErrorLogFolder([] { return std::string("/tmp"); });
    return true;
  }();
  (void)once;
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\0');
  std::string print = input.substr(0, split);
  std::string form = split == std::string::npos ? std::string() : input.substr(split + 1);
  const std::string printPath = Scratch("p.vlm"), formPath = Scratch("f.vlf");
  Write(printPath, print);
  Write(formPath, form);

  engine::EngineStartUp();
  engine::VlmDef() = engine::TPVLMDEF();
  engine::VlmDef().PageBango.PageBango = size % 2 == 1;
  engine::VlmDef().PageBango.PageBangoMode = 2;
  engine::SetPageNumberTotals(formPath, printPath);
  engine::PageOrientations(printPath, 0);
  const int32_t pages = engine::CountPages(printPath, true);
  std::istringstream doc(print);
  std::istringstream formStream(form);
  engine::RecordingCanvas screen(false), printer(true);
  for (int32_t p = 1; p <= pages && p <= 50; ++p) {
    engine::Engine().CurrentPageNo = p;
    formStream.clear();
    formStream.seekg(0);
    engine::SkipToPage(formStream, p, true);
    engine::DrawPage(engine::PageKind::FOM, formStream, screen, 96, 0.4, 0.4, 10, p % 2 == 0, 0, 0,
                     0);
    engine::DrawPage(engine::PageKind::DAT, doc, p % 3 == 0 ? printer : screen, 600, 2.36, 2.36,
                     7 + p % 13, p % 2 == 0, 0, 0, 0);
    if (screen.calls.size() > 100000) screen.calls.clear();
    if (printer.calls.size() > 100000) printer.calls.clear();
  }
  engine::EngineShutDown();
  return 0;
}
