// CountPages over a large generated print file against `wc -l` on the same file, and
// the peak memory of vlm-render on a 10,000-page file (pages are streamed).
//
//   page_count_bench [WORKDIR]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "GeneratedPrintFile.h"
#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/PageLocation.h"
#include "support/ProcessEngine.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bc-page-bench";
  fs::create_directories(work);
  const std::string big = (work / "big.vlm").string();
  bench::GeneratePrintFile(big, 200u << 20, 1 << 30);
  std::printf("print file: %.0f MB\n", fs::file_size(big) / 1048576.0);

  engine::EngineStartUp();
  double best = 1e9, wc = 1e9;
  int32_t pages = 0;
  for (int r = 0; r < 3; ++r) {
    auto t0 = Clock::now();
    pages = engine::CountPages(engine::ProcessContext(), big, false);
    best = std::min(best, Seconds(Clock::now() - t0));
    wc = std::min(wc, bench::RunChild({"wc", "-l", big}).seconds);
  }
  std::printf("CountPages   %8.3f s  (%d pages)\n", best, pages);
  std::printf("wc -l        %8.3f s\n", wc);
  std::printf("ratio        %8.2f\n", best / wc);

  const std::string tenThousand = (work / "pages.vlm").string();
  bench::GeneratePrintFile(tenThousand, ~size_t{0}, 10000);
  const bench::ChildRun render = bench::RunChild(
      {VLM_RENDER_BIN, "--pdf", (work / "pages.pdf").string(), "--dpi", "72", tenThousand}, true);
  std::printf("vlm-render, 10,000 pages to PDF: %.1f s, peak RSS %ld KiB\n", render.seconds,
              render.peakKiB);
  // PNG pages are drawn on every core; memory is bounded by the pages in flight.
  const fs::path pngs = work / "png";
  fs::create_directories(pngs);
  const bench::ChildRun images = bench::RunChild(
      {VLM_RENDER_BIN, "--png", (pngs / "p%d.png").string(), "--dpi", "72", tenThousand}, true);
  std::printf("vlm-render, 10,000 pages to PNG at 72 dpi: %.1f s, peak RSS %ld KiB\n",
              images.seconds, images.peakKiB);
  fs::remove_all(pngs);
  engine::EngineShutDown();
  if (argc <= 1) fs::remove_all(work);
  return 0;
}
