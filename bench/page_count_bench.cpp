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
#include "engine/EngineState.h"
#include "engine/PageLocation.h"
#include "platform/Cp932.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A check-list-like print file: header, then pages of 47 rows until the size is reached.
void Generate(const std::string& path, size_t bytes, int maxPages) {
  std::ofstream out(path, std::ios::binary);
  out << "*VELLOMAR*************************************************************\r\n";
  const std::string face = platform::Sjis("ＭＳ 明朝"), black = platform::Sjis("黒");
  size_t written = 0;
  int pages = 0;
  while (written < bytes && pages < maxPages) {
    std::string page = "TEXT;1050;180;" + platform::Sjis("チェックリスト") + ";" + face + ";16;;" +
                       black + ";1;CENTER;0;0;\r\nLINE;150;340;2000;340;4;0;" + black + ";\r\n";
    for (int r = 0; r < 47; ++r) {
      page += "TEXT;250;" + std::to_string(455 + r * 50) + ";[" + std::to_string(100 + r) + "];" +
              face + ";10;;" + black + ";1;LEFT;0;0;\r\n";
    }
    page += "E;\r\n";
    out << page;
    written += page.size();
    ++pages;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bc-page-bench";
  fs::create_directories(work);
  const std::string big = (work / "big.vlm").string();
  Generate(big, 200u << 20, 1 << 30);
  std::printf("print file: %.0f MB\n", fs::file_size(big) / 1048576.0);

  engine::EngineStartUp();
  double best = 1e9, wc = 1e9;
  int32_t pages = 0;
  for (int r = 0; r < 3; ++r) {
    auto t0 = Clock::now();
    pages = engine::CountPages(big, false);
    best = std::min(best, Seconds(Clock::now() - t0));
    wc = std::min(wc, bench::RunChild({"wc", "-l", big}).seconds);
  }
  std::printf("CountPages   %8.3f s  (%d pages)\n", best, pages);
  std::printf("wc -l        %8.3f s\n", wc);
  std::printf("ratio        %8.2f\n", best / wc);

  const std::string tenThousand = (work / "pages.vlm").string();
  Generate(tenThousand, ~size_t{0}, 10000);
  const bench::ChildRun render = bench::RunChild(
      {VLM_RENDER_BIN, "--pdf", (work / "pages.pdf").string(), "--dpi", "72", tenThousand}, true);
  std::printf("vlm-render, 10,000 pages to PDF: %.1f s, peak RSS %ld KiB\n", render.seconds,
              render.peakKiB);
  engine::EngineShutDown();
  if (argc <= 1) fs::remove_all(work);
  return 0;
}
