// The check run against a server across a network: balance-check --batch through a relay on
// 127.0.0.1 that holds every chunk 0, 1 and 5 ms each way, on one worker and on the default,
// against the floor of one isql-fb process running one set-based query per dataset through
// the same relay. Prints the round trips per dataset and on the system database, the time
// ratios to the floor, and at the last delay the ratios of more and more workers. Needs the
// Firebird server on localhost:3050 and root (the server must own the files).
//
//   network_bench [WORKDIR [DATASETS [ACCOUNTS [DELAYS_MS...]]]]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FloorRun.h"
#include "GeneratedInstallation.h"
#include "support/DelayingRelay.h"

namespace fs = std::filesystem;

namespace {

struct Measured {
  double seconds = 1e9;
  double tripsPerDataset = 0, systemTrips = 0;
};

void Keep(Measured& best, double seconds, const testsupport::DelayingRelay::Counts& c,
          int datasets) {
  best.seconds = std::min(best.seconds, seconds);
  best.tripsPerDataset = static_cast<double>(c.otherTrips) / datasets;
  best.systemTrips = c.systemTrips;
}

// WORKERS 0: the default.
double Check(const std::string& programData, int workers) {
  std::vector<std::string> args = {BALANCE_CHECK_BIN, "--batch"};
  if (workers > 0) args.insert(args.end(), {"--workers", std::to_string(workers)});
  const bench::ChildRun run =
      bench::RunChild(args, false, {"PROGRAMDATA=" + programData, "HOME=" + programData});
  // 1: findings, the expected outcome.
  return WIFEXITED(run.status) && WEXITSTATUS(run.status) <= 1 ? run.seconds : -1;
}

void Print(const char* what, const Measured& m, double floor) {
  std::printf("  %-14s %7.3f s  ratio %5.2f  %6.1f round trips/dataset  %3.0f on the system db\n",
              what, m.seconds, m.seconds / floor, m.tripsPerDataset, m.systemTrips);
}

bool Compare(const char* title, const std::string& programData, const std::string& script,
             int datasets, int delayMs) {
  testsupport::DelayingRelay relay{std::chrono::milliseconds(delayMs)};
  fixture::Installation(programData).WriteIni("1", relay.Host());
  bench::WriteFloorScript(programData, script, datasets, relay.Host() + ":");
  Measured floor, one, fallback;
  const int rounds = delayMs >= 5 ? 2 : 3;
  for (int round = 0; round < rounds; ++round) {
    relay.Take();
    const double f = bench::Floor(script);
    Keep(floor, f, relay.Take(), datasets);
    const double o = Check(programData, 1);
    Keep(one, o, relay.Take(), datasets);
    const double d = Check(programData, 0);
    Keep(fallback, d, relay.Take(), datasets);
    if (f < 0 || o < 0 || d < 0) {
      std::printf("%s, %d ms: a run failed (floor %.3f, one %.3f, default %.3f)\n", title, delayMs,
                  f, o, d);
      return false;
    }
  }
  std::printf("%s, %d ms each way\n", title, delayMs);
  Print("floor (isql)", floor, floor.seconds);
  Print("one worker", one, floor.seconds);
  Print("default", fallback, floor.seconds);
  return true;
}

// Where more workers stop paying: the time of each worker count, best of two, at one delay.
void Sweep(const std::string& programData, const std::string& script, int datasets, int delayMs) {
  testsupport::DelayingRelay relay{std::chrono::milliseconds(delayMs)};
  fixture::Installation(programData).WriteIni("1", relay.Host());
  bench::WriteFloorScript(programData, script, datasets, relay.Host() + ":");
  double floor = 1e9;
  for (int round = 0; round < 2; ++round) floor = std::min(floor, bench::Floor(script));
  std::printf("workers at %d ms each way (floor %.3f s):", delayMs, floor);
  for (int workers : {1, 2, 4, 6, 8, 12, 16, 24}) {
    double best = 1e9;
    for (int round = 0; round < 2; ++round) best = std::min(best, Check(programData, workers));
    std::printf("  %d: %.2f", workers, best / floor);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const bool keep = argc > 1;
  const fs::path work = keep ? fs::path(argv[1]) : fs::temp_directory_path() / "bc-network-bench";
  const int datasets = argc > 2 ? std::atoi(argv[2]) : 20;
  const int accounts = argc > 3 ? std::atoi(argv[3]) : 2000;
  std::vector<int> delays;
  for (int i = 4; i < argc; ++i) delays.push_back(std::atoi(argv[i]));
  if (delays.empty()) delays = {0, 1, 5};
  if (!bench::ServerAnswers()) {
    std::printf("no Firebird server on localhost:3050; nothing measured\n");
    return 0;
  }
  fs::remove_all(work);
  fs::create_directories(work);
  std::printf(
      "%d datasets x %d accounts through a delaying relay; sparse: one account in 200 "
      "has sub-accounts\n",
      datasets, accounts);
  struct Kind {
    const char* title;
    int sparseEvery;
  };
  for (const Kind& k : {Kind{"dense", 1}, Kind{"sparse", 200}}) {
    const std::string programData = (work / k.title).string();
    const std::string script = (work / (std::string(k.title) + ".sql")).string();
    bench::GenerateInstallation(programData, datasets, accounts, k.sparseEvery);
    if (!bench::GiveToServer(programData)) {
      std::printf("the server cannot be given the files (not root?); nothing measured\n");
      return 0;
    }
    for (int delay : delays) Compare(k.title, programData, script, datasets, delay);
    Sweep(programData, script, datasets, delays.back());
  }
  if (!keep) fs::remove_all(work);
  return 0;
}
