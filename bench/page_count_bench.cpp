// CountPages over a large generated print file against `wc -l` on the same file, and
// the peak memory of vlm-render on a 10,000-page file (pages are streamed).
//
//   page_count_bench [WORKDIR]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

double TimeCommand(const std::vector<std::string>& args, long* peakKiB = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto t0 = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
  long peak = 0;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    std::ifstream st("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(st, line)) {
      if (line.rfind("VmHWM:", 0) == 0) peak = std::max(peak, std::atol(line.c_str() + 6));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (peakKiB) *peakKiB = peak;
  return Seconds(Clock::now() - t0);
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
    wc = std::min(wc, TimeCommand({"wc", "-l", big}));
  }
  std::printf("CountPages   %8.3f s  (%d pages)\n", best, pages);
  std::printf("wc -l        %8.3f s\n", wc);
  std::printf("ratio        %8.2f\n", best / wc);

  const std::string tenThousand = (work / "pages.vlm").string();
  Generate(tenThousand, ~size_t{0}, 10000);
  long peak = 0;
  double seconds = TimeCommand(
      {VLM_RENDER_BIN, "--pdf", (work / "pages.pdf").string(), "--dpi", "72", tenThousand}, &peak);
  std::printf("vlm-render, 10,000 pages to PDF: %.1f s, peak RSS %ld KiB\n", seconds, peak);
  engine::EngineShutDown();
  if (argc <= 1) fs::remove_all(work);
  return 0;
}
