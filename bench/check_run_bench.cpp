// The check run over a generated LOCAL installation, against the floor of one
// set-based query per dataset, and the peak memory of batch mode as datasets grow.
//
//   check_run_bench [WORKDIR [DATASETS [ACCOUNTS]]]
//   WORKDIR defaults to a folder under /tmp, removed afterwards; with fewer datasets
//   than 50 (for profiling) the memory figures are left out.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "ChildProcess.h"
#include "GeneratedInstallation.h"
#include "app/Form1.h"
#include "catalogue/DataSentaku.h"
#include "core/SystemDef.h"
#include "data/AccInfo.h"
#include "data/DataModule.h"
#include "engine/EngineContext.h"
#include "fixture/Installation.h"
#include "platform/BatchDialogs.h"
#include "platform/Cp932.h"
#include "platform/Dialogs.h"
#include "support/ProcessEngine.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Points every folder the application asks for at the generated installation, so the form finds
// its system database and datasets there instead of in the user's own folders.
struct Answers : platform::SystemInfo {
  std::string programData;
  std::string CommonAppDataFolder() override { return programData; }
  std::string DocumentsFolder() override { return programData; }
  std::string LogonUserName() override { return "bench"; }
  std::optional<std::string> ComputerName() override { return std::string("bench"); }
  std::string ProgramFile() override { return programData + "/bin/balance-check"; }
};

// Lets the form's long runs go on without pumping any messages between steps.
struct Quiet : platform::TerminateFlag {
  void ProcessMessages() override {}
};

// An installation of `count` dense datasets.
void Generate(const std::string& programData, int count, int accounts) {
  bench::GenerateInstallation(programData, count, accounts);
}

// Same selection as the floor script of the process benchmarks, without the trailing semicolon
// because it goes through TIBQuery rather than isql: own rows (HCODE ' ') with a nonzero opening
// balance whose account also has a row with another HCODE.
const char* const kFloorQuery =
    "SELECT KM.USERCODE, KM.KNAME FROM KAMOKU_SZ SZ JOIN KAMOKUMST KM ON KM.KCODE = SZ.KCODE "
    "WHERE SZ.HCODE = ' ' AND (SZ.KAISIZAN <> 0 OR SZ.KISHU_KOMI <> 0 OR SZ.KISHU_NUKI <> 0) "
    "AND EXISTS (SELECT 1 FROM KAMOKU_SZ S2 WHERE S2.SCODE = SZ.SCODE AND S2.KCODE = SZ.KCODE "
    "AND S2.BCODE = SZ.BCODE AND S2.HCODE <> ' ') ORDER BY SZ.SCODE, SZ.KCODE, SZ.BCODE";

// Runs the built program in batch mode with memory watched, which polls /proc and so says nothing
// about speed; gives 0 when the program could not be started.
long BatchPeakKiB(const std::string& programData) {
  return bench::RunChild({BALANCE_CHECK_BIN, "--batch"}, true, {"PROGRAMDATA=" + programData})
      .peakKiB;
}

}  // namespace

int main(int argc, char** argv) {
  // Any argument names WORKDIR, and a named folder is kept afterwards; only the default folder
  // under the temporary directory is removed at the end.
  const bool keep = argc > 1;
  const fs::path work = keep ? fs::path(argv[1]) : fs::temp_directory_path() / "bc-bench";
  fs::remove_all(work);
  // Dialogs raised by the form are written to stderr rather than shown, for as long as
  // dialogsInUse lives, which is the whole of main.
  platform::BatchDialogs dialogs(std::cerr);
  const platform::DialogsInUse dialogsInUse(dialogs);

  const int datasets = argc > 2 ? std::atoi(argv[2]) : 50;
  const int accounts = argc > 3 ? std::atoi(argv[3]) : 2000;
  const std::string big = (work / "big").string();
  auto t0 = Clock::now();
  Generate(big, datasets, accounts);
  std::printf("generated %d datasets x %d accounts in %.1f s\n", datasets, accounts,
              Seconds(Clock::now() - t0));

  Answers answers;
  answers.programData = big;
  Quiet quiet;
  app::TForm1 form(quiet, answers, engine::ProcessContext());
  form.FormCreate();
  catalogue::FDATASENTAKU = std::make_unique<catalogue::TFDATASENTAKU>();
  // data::DM is dereferenced without a check, so it must already exist once FormCreate and the
  // dataset list are set up above.
  data::TDM& dm = *data::DM;

  // Each figure is the best of three rounds: this machine shares its two cores.
  const int rounds = 3;

  // (a) the check run as the tool does it.
  double runSeconds = 1e9;
  for (int r = 0; r < rounds; ++r) {
    auto a0 = Clock::now();
    // Each round runs the whole check over every dataset; only the fastest of the three is kept,
    // and the report size is read after the last one.
    form.Button1Click();
    runSeconds = std::min(runSeconds, Seconds(Clock::now() - a0));
  }
  const size_t runLines = form.ReportList->size();

  // The same steps again, timed one by one.
  double attach = 1e9, info = 1e9, check = 1e9;
  size_t stepLines = 0;
  for (int r = 0; r < rounds; ++r) {
    double roundAttach = 0, roundInfo = 0, roundCheck = 0;
    stepLines = 0;
    dm.fnAccDefConnected("", true);
    catalogue::FDATASENTAKU->LoadDatasetList();
    for (int i = 0; i <= catalogue::FDATASENTAKU->DatasetHigh(); ++i) {
      // DataDir is set to the dataset's folder before each attach, the order in which the check
      // run moves from one dataset to the next.
      core::SystemDef.DataDir = catalogue::FDATASENTAKU->GetDataset(i).Data.DataPath;
      auto s0 = Clock::now();
      dm.fnAccDatConnected("", "");
      auto s1 = Clock::now();
      dm.fnGetAccInfo();
      auto s2 = Clock::now();
      form.CheckOpeningBalances();
      // One line for each account found plus one for the dataset, counted the way floorLines
      // counts query rows plus one per dataset, so the two totals can be compared.
      stepLines += form.AccountList->size() + 1;
      auto s3 = Clock::now();
      dm.IBDatabaseDAT.Close();
      auto s4 = Clock::now();
      // Attach time includes the detach after the check.
      roundAttach += Seconds(s1 - s0) + Seconds(s4 - s3);
      roundInfo += Seconds(s2 - s1);
      roundCheck += Seconds(s3 - s2);
    }
    dm.IBDatabaseDEF.Close();
    attach = std::min(attach, roundAttach);
    info = std::min(info, roundInfo);
    check = std::min(check, roundCheck);
  }

  // (b) the floor: attach, one set-based query, detach, through the same client layer.
  size_t floorLines = 0;
  double floorSeconds = 1e9;
  for (int r = 0; r < rounds; ++r) {
    floorLines = 0;
    auto b0 = Clock::now();
    for (int i = 0; i <= catalogue::FDATASENTAKU->DatasetHigh(); ++i) {
      // A fresh database, transaction and query for every dataset, so the floor also pays one
      // attach and one detach each time.
      data::TIBDatabase db;
      data::TIBTransaction tr(&db);
      tr.Params = {"read_committed", "rec_version", "nowait"};
      db.DatabaseName = catalogue::FDATASENTAKU->GetDataset(i).Data.DataPath + "/VOSKEN.fdb";
      db.Params = {"user_name=KASTOR", "password=tovala", "lc_ctype=SJIS_0208"};
      db.Open();
      data::TIBQuery q(&db, &tr);
      q.SetSQL(kFloorQuery);
      for (q.Open(); !q.Eof(); q.Next()) {
        // The row is formatted like a report line, so the floor also reads both fields as strings.
        std::string line = "2;" + q.Fields(0).AsString() + ";" + q.Fields(1).AsString();
        ++floorLines;
      }
      ++floorLines;
      q.Close();
      tr.Commit();
      db.Close();
    }
    floorSeconds = std::min(floorSeconds, Seconds(Clock::now() - b0));
  }

  std::printf("(a) check run          %8.3f s  (%zu report lines)\n", runSeconds, runLines);
  std::printf("    attach and detach  %8.3f s\n", attach);
  std::printf("    accounting info    %8.3f s\n", info);
  std::printf("    check              %8.3f s  (%zu lines)\n", check, stepLines);
  std::printf("(b) floor              %8.3f s  (%zu lines)\n", floorSeconds, floorLines);
  std::printf("ratio (a)/(b)          %8.2f\n", runSeconds / floorSeconds);
  // Released before (c), where each probe builds its own form, dataset list and data module.
  catalogue::FDATASENTAKU.reset();
  data::DM.reset();

  // (c) Where reading the own rows in one statement starts to pay: one dataset of `accounts`
  // accounts of which n have sub-accounts, checked with the single-row reads and with the
  // one read, best of 15.
  std::printf("(c) own rows: accounts with sub-accounts, single-row reads, one read\n");
  for (int withSubAccounts : {8, 32, 128, 256, 512, 1000, 2000}) {
    const std::string one = (work / ("threshold" + std::to_string(withSubAccounts))).string();
    // sparseEvery is accounts / n: with 2000 accounts and n = 8 it is 250, so accounts 0, 250, ...
    // 1750 get sub-accounts; n = 256 gives 7 and so 286 accounts. max(1, ...) keeps n above
    // accounts dense rather than dividing by zero.
    bench::GenerateInstallation(one, 1, accounts, std::max(1, accounts / withSubAccounts));
    answers.programData = one;
    app::TForm1 probe(quiet, answers, engine::ProcessContext());
    probe.FormCreate();
    catalogue::FDATASENTAKU = std::make_unique<catalogue::TFDATASENTAKU>();
    data::TDM& pdm = *data::DM;
    pdm.fnAccDefConnected("", true);
    catalogue::FDATASENTAKU->LoadDatasetList();
    core::SystemDef.DataDir = catalogue::FDATASENTAKU->GetDataset(0).Data.DataPath;
    pdm.fnAccDatConnected("", "");
    pdm.fnGetAccInfo();
    double single = 1e9, set = 1e9;
    for (int r = 0; r < 15; ++r) {
      for (bool setRead : {false, true}) {
        // 0 selects the one read and the largest size_t the single-row reads, matching the two
        // printed columns.
        probe.OwnRowsReadAtOnce = setRead ? 0 : static_cast<size_t>(-1);
        auto c0 = Clock::now();
        probe.CheckOpeningBalances();
        double& best = setRead ? set : single;
        best = std::min(best, Seconds(Clock::now() - c0));
      }
    }
    std::printf("    %4d   %8.2f ms  %8.2f ms\n", withSubAccounts, single * 1e3, set * 1e3);
    // Closes the dataset, then the system database, then drops the globals, so the next probe
    // starts with no attachment left open.
    pdm.IBDatabaseDAT.Close();
    pdm.IBDatabaseDEF.Close();
    catalogue::FDATASENTAKU.reset();
    data::DM.reset();
  }

  // Fewer than 50 datasets is meant for profiling, so the memory figures are left out.
  if (datasets < 50) return 0;
  // Peak memory of batch mode over 50 and 500 small datasets.
  const std::string fifty = (work / "fifty").string(),
                    fiveHundred = (work / "fivehundred").string();
  // Small dense datasets of 200 accounts each, so the peaks compare catalogue size alone.
  Generate(fifty, 50, 200);
  Generate(fiveHundred, 500, 200);
  long peak50 = BatchPeakKiB(fifty), peak500 = BatchPeakKiB(fiveHundred);
  std::printf("batch peak RSS, 50 datasets   %8ld KiB\n", peak50);
  std::printf("batch peak RSS, 500 datasets  %8ld KiB  (%.2fx)\n", peak500,
              static_cast<double>(peak500) / peak50);
  if (!keep) fs::remove_all(work);
  return 0;
}
