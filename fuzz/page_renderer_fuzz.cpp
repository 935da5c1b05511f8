// Arbitrary bytes as a print file, a form file and one picture, through page location and
// DrawPage on the recording canvas and on the Qt canvas over a small image. The input is
// split at its first two NUL bytes: print file, form file, picture. The picture's bytes are
// written as "pic.jpg", "pic.bmp" and "pic.wmf" into a scratch folder that is the working
// folder while the pages are drawn, so IMAGE records of the corpus name them by those
// relative names. The working folder is given back after each input: libFuzzer reads its
// corpus by the names it was given.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/PageLocation.h"
#include "engine/PageRenderer.h"
#include "engine/RecordingCanvas.h"
#include "engine/RunBlock.h"
#include "platform/Dialogs.h"
#include "support/ProcessEngine.h"
#include "ui/PainterCanvas.h"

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

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Part(const std::string& input, size_t& from) {
  if (from > input.size()) return {};
  const size_t end = std::min(input.find('\0', from), input.size());
  std::string part = input.substr(from, end - from);
  from = end + 1;
  return part;
}

const std::string& ScratchFolder() {
  static const std::string folder = "/tmp/vlm-fuzz-" + std::to_string(getpid());
  return folder;
}

// Runs the input inside the scratch folder.
class InScratchFolder {
 public:
  InScratchFolder() : back_(open(".", O_RDONLY | O_DIRECTORY)) {
    if (back_ < 0 || chdir(ScratchFolder().c_str()) != 0) std::abort();
  }
  ~InScratchFolder() {
    if (fchdir(back_) != 0) std::abort();
    close(back_);
  }

 private:
  int back_;
};

void Setup() {
  static QuietDialogs dialogs;
  static const platform::DialogsInUse inUse(dialogs);
  engine::ProcessContext().errorLogFolder = ([] { return std::string("/tmp"); });
  mkdir(ScratchFolder().c_str(), 0700);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "page_renderer_fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  ui::InstallBitmapLoader(engine::ProcessContext());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (Setup(), true);
  (void)once;
  InScratchFolder scratch;
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t from = 0;
  const std::string print = Part(input, from), form = Part(input, from);
  const std::string picture = from <= input.size() ? input.substr(from) : std::string();
  const std::string printPath = "p.vlm", formPath = "f.vlf";
  Write(printPath, print);
  Write(formPath, form);
  for (const char* name : {"pic.jpg", "pic.bmp", "pic.wmf"}) Write(name, picture);

  engine::EngineStartUp();
  engine::VlmDef() = engine::TPVLMDEF();
  engine::VlmDef().PageBango.PageBango = size % 2 == 1;
  engine::VlmDef().PageBango.PageBangoMode = 2;
  engine::SetPageNumberTotals(engine::ProcessContext(), formPath, printPath);
  engine::PageOrientations(printPath, 0);
  const int32_t pages = engine::CountPages(engine::ProcessContext(), printPath, true);
  std::istringstream doc(print);
  std::istringstream formStream(form);
  engine::RecordingCanvas screen(false), printer(true);
  QImage image(160, 224, QImage::Format_ARGB32_Premultiplied);
  for (int32_t p = 1; p <= pages && p <= 50; ++p) {
    engine::Engine().CurrentPageNo = p;
    formStream.clear();
    formStream.seekg(0);
    engine::SkipToPage(formStream, p, true);
    engine::DrawPage(engine::ProcessContext(), engine::PageKind::FOM, formStream, screen,
                     {.dpi = 96, .scaleX = 0.4, .scaleY = 0.4, .evenPage = p % 2 == 0});
    if (p % 4 == 1) {
      // The Qt canvas at a small zoom: its own mapping of fonts, hatches and pictures, on an
      // image or on a small PDF page (where AND pictures are composed with what lies under).
      QBuffer pdfBytes;
      pdfBytes.open(QIODevice::WriteOnly);
      QPdfWriter pdf(&pdfBytes);
      pdf.setResolution(96);
      pdf.setPageSize(QPageSize(QPageSize::A7));
      const bool onPdf = (size + p / 4) % 2 == 1;
      QPainter painter;
      if (onPdf ? !painter.begin(&pdf) : !painter.begin(&image)) continue;
      ui::PainterCanvas canvas(painter, onPdf);
      engine::DrawPage(engine::ProcessContext(), engine::PageKind::DAT, doc, canvas,
                       {.dpi = 96, .scaleX = 0.2, .scaleY = 0.2, .evenPage = p % 2 == 0});
    } else {
      engine::DrawPage(
          engine::ProcessContext(), engine::PageKind::DAT, doc, p % 3 == 0 ? printer : screen,
          {.dpi = 600, .scaleX = 2.36, .scaleY = 2.36, .zoom = 7 + p % 13, .evenPage = p % 2 == 0});
    }
    if (screen.calls.size() > 100000) screen.calls.clear();
    if (printer.calls.size() > 100000) printer.calls.clear();
  }
  engine::EngineShutDown();
  return 0;
}
