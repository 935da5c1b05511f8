// The preview on a generated 10,000-page print file (offscreen): time to the first painted
// page and per page turn, against one CountPages pass plus one DrawPage of that page in
// the same run; and the preview's peak memory at 1,000 and 10,000 pages.
//
//   preview_bench [WORKDIR]
//   preview_bench --open FILE   (opens FILE, turns to its last page, closes: for memory)
#include <unistd.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "ChildProcess.h"
#include "GeneratedPrintFile.h"
#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/PageLocation.h"
#include "engine/PageRenderer.h"
#include "engine/PageScan.h"
#include "engine/RunBlock.h"
#include "platform/Paths.h"
#include "preview/ImageDispForm.h"
#include "preview/ShowPreview.h"
#include "support/ProcessEngine.h"
#include "ui/FaceMap.h"
#include "ui/PainterCanvas.h"
#include "ui/PreviewWindow.h"
#include "ui/QtPrinter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct PreviewFigures {
  double firstPaint = 0;  // ms from ShowPreview to the first page drawn
  double lastTurn = 0;    // ms per turn among the last pages
  double firstTurn = 0;   // ms per turn among the first pages
  double readTurn = 0;    // ms per turn after a pause to read the page (drawn ahead meanwhile)
  int shownAhead = 0;
  QSize box;
  int ppi = 96;
  double scale = 0;
  int zoom = 10;
};

// Opens the file in the preview as Execute does and turns pages through its buttons.
PreviewFigures RunPreview(const std::string& file, int turns) {
  PreviewFigures f;
  engine::TPVLMDEF& b = engine::VlmDef();
  b = engine::TPVLMDEF();
  b.DataFile.Assign(platform::FromOsPath(file));
  Clock::time_point start;
  const auto window = [&](engine::EngineContext& context, engine::TPVLMDEF& block) {
    auto window = std::make_unique<ui::PreviewWindow>(context, block);
    ui::PreviewWindow* w = window.get();
    QTimer::singleShot(0, w, [&, w] {
      w->Form().FormCreate();
      w->RenderNow();
      f.firstPaint = Ms(Clock::now() - start);
      f.box = w->ImagePaintBox()->size();
      f.ppi = w->PixelsPerInch();
      f.scale = w->Form().ScaleX;
      f.zoom = w->Form().ZoomStep();
      auto turn = [&](preview::Control c) {
        w->Button(c)->click();
        w->RenderNow();
      };
      auto t0 = Clock::now();
      for (int i = 0; i < turns; ++i) turn(preview::Control::NextPage);
      f.firstTurn = Ms(Clock::now() - t0) / turns;
      turn(preview::Control::LastPage);
      t0 = Clock::now();
      for (int i = 0; i < turns; ++i) turn(preview::Control::PrevPage);
      f.lastTurn = Ms(Clock::now() - t0) / turns;
      turn(preview::Control::TopPage);
      const int aheadBefore = w->PagesShownFromAhead();
      double reading = 0;
      for (int i = 0; i < turns; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        t0 = Clock::now();
        turn(preview::Control::NextPage);
        reading += Ms(Clock::now() - t0);
      }
      f.readTurn = reading / turns;
      f.shownAhead = w->PagesShownFromAhead() - aheadBefore;
      w->close();
    });
    return std::unique_ptr<preview::ModalPreview>(std::move(window));
  };
  start = Clock::now();
  preview::ShowPreview(engine::ProcessContext(), b, window);
  return f;
}

// The floor: one CountPages pass, and one DrawPage of page n on an image of the paint
// box's size, the file already standing at that page.
double Floor(const std::string& file, int page, const PreviewFigures& f, double* drawOnly) {
  const std::string path = platform::FromOsPath(file);
  // A file just read by the preview is known to CountPages; make it read the file again.
  fs::last_write_time(file, fs::file_time_type::clock::now());
  auto t0 = Clock::now();
  engine::CountPages(engine::ProcessContext(), path, false);
  const double count = Ms(Clock::now() - t0);
  std::ifstream in(file, std::ios::binary);
  engine::SkipToPage(in, page, false);
  QImage image(f.box, QImage::Format_RGB32);
  image.fill(Qt::white);
  t0 = Clock::now();
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    ui::PainterCanvas canvas(painter, false);
    engine::DrawPage(engine::ProcessContext(), engine::PageKind::DAT, in, canvas,
                     {.dpi = f.ppi,
                      .scaleX = f.scale,
                      .scaleY = f.scale,
                      .zoom = f.zoom,
                      .evenPage = page % 2 == 0});
  }
  *drawOnly = Ms(Clock::now() - t0);
  return count + *drawOnly;
}

void StartUp() {
  ui::InstallFaceMap();
  ui::InstallBitmapLoader(engine::ProcessContext());
  ui::StartEngine(engine::ProcessContext());
  ui::InstallPreview(engine::ProcessContext());
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc == 3 && std::string(argv[1]) == "--open") {
    QApplication app(argc, argv);
    StartUp();
    RunPreview(argv[2], 3);
    return 0;
  }
  const fs::path work =
      argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bc-preview-bench";
  fs::create_directories(work);
  const std::string big = (work / "pages-10000.vlm").string();
  const std::string small = (work / "pages-1000.vlm").string();
  bench::GeneratePrintFile(big, ~size_t{0}, 10000);
  bench::GeneratePrintFile(small, ~size_t{0}, 1000);
  sync();  // written back before measuring, as a print file is long before it is previewed
  std::printf("print file: 10,000 pages, %.1f MB\n", fs::file_size(big) / 1048576.0);

  QApplication app(argc, argv);
  StartUp();
  PreviewFigures best;
  best.firstPaint = best.firstTurn = best.lastTurn = best.readTurn = 1e9;
  double floorFirst = 1e9, floorLast = 1e9, drawFirst = 0, drawLast = 0;
  for (int r = 0; r < 7; ++r) {
    PreviewFigures f = RunPreview(big, 5);
    best.firstPaint = std::min(best.firstPaint, f.firstPaint);
    best.firstTurn = std::min(best.firstTurn, f.firstTurn);
    best.lastTurn = std::min(best.lastTurn, f.lastTurn);
    if (f.readTurn < best.readTurn) best.readTurn = f.readTurn, best.shownAhead = f.shownAhead;
    double draw = 0;
    const double first = Floor(big, 1, f, &draw);
    if (first < floorFirst) floorFirst = first, drawFirst = draw;
    const double last = Floor(big, 9999, f, &draw);
    if (last < floorLast) floorLast = last, drawLast = draw;
  }
  std::printf("first painted page   %8.1f ms   floor %8.1f ms (DrawPage %.1f)   ratio %.2f\n",
              best.firstPaint, floorFirst, drawFirst, best.firstPaint / floorFirst);
  std::printf("turn, first pages    %8.1f ms   floor %8.1f ms                  ratio %.2f\n",
              best.firstTurn, floorFirst, best.firstTurn / floorFirst);
  engine::PageMap map;
  auto t0 = Clock::now();
  engine::ScanPageMap(big, 0, map);
  std::printf("(page map pass       %8.1f ms)\n", Ms(Clock::now() - t0));
  std::printf("turn, last pages     %8.1f ms   floor %8.1f ms (DrawPage %.1f)   ratio %.2f\n",
              best.lastTurn, floorLast, drawLast, best.lastTurn / floorLast);
  std::printf("turn after reading   %8.1f ms   (%d of 5 pages drawn ahead)   ratio %.2f\n",
              best.readTurn, best.shownAhead, best.readTurn / floorFirst);

  const std::string self = fs::canonical("/proc/self/exe").string();
  const long kib1000 = bench::RunChild({self, "--open", small}, true).peakKiB;
  const long kib10000 = bench::RunChild({self, "--open", big}, true).peakKiB;
  std::printf("peak RSS, 1,000 pages %ld KiB; 10,000 pages %ld KiB (%.2fx)\n", kib1000, kib10000,
              static_cast<double>(kib10000) / kib1000);
  engine::EngineShutDown();
  if (argc <= 1) fs::remove_all(work);
  return 0;
}
