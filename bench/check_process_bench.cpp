// The check run as a user runs it, whole processes side by side: balance-check --batch on 1, 2
// and 4 workers against the floor of one isql-fb process that runs one set-based query per
// dataset, on dense datasets (every account has sub-accounts) and sparse ones (one in 200),
// through the embedded engine and through the server on localhost; then the peak memory of
// the batch run at 20 and at 1,000 datasets. BASELINE_BALANCE_CHECK names another build of the
// program (an earlier revision) to measure beside this one.
//
//   check_process_bench [WORKDIR [DATASETS [ACCOUNTS]]]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ChildProcess.h"
#include "FloorRun.h"
#include "GeneratedInstallation.h"

namespace fs = std::filesystem;

namespace {

struct Installation {
  std::string programData, floorScript;
};

Installation Make(const fs::path& work, const std::string& name, int datasets, int accounts,
                  int sparseEvery, bool sound = false) {
  Installation i{(work / name).string(), (work / (name + ".sql")).string()};
  bench::GenerateInstallation(i.programData, datasets, accounts, sparseEvery, sound);
  return i;
}

void WriteFloorScript(const Installation& i, int datasets, const std::string& hostPrefix) {
  bench::WriteFloorScript(i.programData, i.floorScript, datasets, hostPrefix);
}

double Floor(const Installation& i) {
  return bench::Floor(i.floorScript);
}

// The program measured, and the one it is compared with side by side (BASELINE_BALANCE_CHECK, a
// build of an earlier revision), if any.
std::vector<std::pair<std::string, std::string>> Programs() {
  std::vector<std::pair<std::string, std::string>> programs = {{"", BALANCE_CHECK_BIN}};
  if (const char* baseline = std::getenv("BASELINE_BALANCE_CHECK")) {
    programs.push_back({"baseline ", baseline});
  }
  return programs;
}

double Check(const Installation& i, int workers, const std::string& program) {
  const bench::ChildRun run =
      bench::RunChild({program, "--batch", "--workers", std::to_string(workers)}, false,
                      {"PROGRAMDATA=" + i.programData, "HOME=" + i.programData});
  // 1: findings, the expected outcome.
  return WIFEXITED(run.status) && WEXITSTATUS(run.status) <= 1 ? run.seconds : -1;
}

// Best of BENCH_ROUNDS rounds (3 by default), each measuring the floor and every worker count
// side by side.
void Compare(const char* title, const Installation& i, const std::vector<int>& workers) {
  const char* roundsText = std::getenv("BENCH_ROUNDS");
  const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 3;
  double floor = 1e9;
  std::map<std::pair<std::string, int>, double> best;
  for (int round = 0; round < rounds; ++round) {
    floor = std::min(floor, Floor(i));
    for (int w : workers) {
      for (const auto& [name, program] : Programs()) {
        const double t = Check(i, w, program);
        if (t < 0) {
          std::printf("%s: %sbalance-check failed on %d workers\n", title, name.c_str(), w);
          return;
        }
        const auto key = std::make_pair(name, w);
        best[key] = best.count(key) ? std::min(best[key], t) : t;
      }
    }
  }
  std::printf("%-26s floor (one isql-fb) %7.3f s\n", title, floor);
  for (int w : workers) {
    for (const auto& [name, program] : Programs()) {
      const double t = best[std::make_pair(name, w)];
      std::printf("%-26s %2d worker(s) %-9s%7.3f s  ratio %5.2f\n", "", w, name.c_str(), t,
                  t / floor);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool keep = argc > 1;
  const fs::path work = keep ? fs::path(argv[1]) : fs::temp_directory_path() / "bc-process-bench";
  fs::remove_all(work);
  fs::create_directories(work);
  const int datasets = argc > 2 ? std::atoi(argv[2]) : 20;
  const int accounts = argc > 3 ? std::atoi(argv[3]) : 2000;

  Installation dense = Make(work, "dense", datasets, accounts, 1);
  Installation sparse = Make(work, "sparse", datasets, accounts, 200);
  std::printf("%d datasets x %d accounts; sparse: one account in 200 has sub-accounts\n", datasets,
              accounts);
  for (Installation* i : {&dense, &sparse}) WriteFloorScript(*i, datasets, "");
  Compare("embedded, dense", dense, {1, 2, 4});
  Compare("embedded, sparse", sparse, {1, 2, 4});

  if (bench::ServerAnswers() && bench::GiveToServer(dense.programData) &&
      bench::GiveToServer(sparse.programData)) {
    for (Installation* i : {&dense, &sparse}) {
      fixture::Installation(i->programData).WriteIni("1");
      WriteFloorScript(*i, datasets, "localhost:");
    }
    Compare("server (localhost), dense", dense, {1, 2, 4, 8});
    Compare("server (localhost), sparse", sparse, {1, 2, 4, 8});
    for (Installation* i : {&dense, &sparse}) {
      fixture::Installation(i->programData).WriteIni("0");
      WriteFloorScript(*i, datasets, "");
    }
  } else {
    std::printf("server: no Firebird server on localhost:3050 (or not root); left out\n");
  }

  // Memory stays flat as the catalogue grows: datasets of 200 accounts, all sound or each with
  // one unsound account, on the default workers, through the embedded engine and the server.
  // What does grow is what the run keeps to write: a record of each dataset and the findings.
  std::map<std::tuple<bool, bool, int>, long> peak;
  for (int count : {20, 1000}) {
    for (bool sound : {true, false}) {
      const Installation catalogue =
          Make(work, "memory" + std::to_string(count) + (sound ? "sound" : "unsound"), count, 200,
               1000000, sound);
      for (bool server : {false, true}) {
        if (server && !bench::GiveToServer(catalogue.programData)) continue;
        fixture::Installation(catalogue.programData).WriteIni(server ? "1" : "0");
        for (const auto& [name, program] : Programs()) {
          const bench::ChildRun run = bench::RunChild(
              {program, "--batch"}, true,
              {"PROGRAMDATA=" + catalogue.programData, "HOME=" + catalogue.programData});
          std::printf("batch peak RSS, %4d %s datasets, %-8s %-9s %8ld KiB", count,
                      sound ? "sound" : "unsound", server ? "server" : "embedded", name.c_str(),
                      run.peakKiB);
          const auto key = std::make_tuple(sound, server, count);
          if (name.empty()) peak[key] = run.peakKiB;
          const auto small = std::make_tuple(sound, server, 20);
          if (name.empty() && count > 20 && peak.count(small)) {
            std::printf("  (%.2f of 20 datasets')",
                        static_cast<double>(run.peakKiB) / static_cast<double>(peak[small]));
          }
          std::printf("\n");
        }
      }
      fs::remove_all(catalogue.programData);
    }
  }
  if (!keep) fs::remove_all(work);
  return 0;
}
