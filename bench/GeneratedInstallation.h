// Generated LOCAL installations for the check-run benchmarks: `count` datasets of `accounts`
// accounts each (the first built, the others copies of it), every fourth own row carrying an
// opening balance. Dense: every account has two sub-account rows; sparse: only every
// `sparseEvery`-th account has them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture/FixtureDb.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"

namespace bench {

// sound: no account with sub-accounts carries an opening balance, so nothing is found.
inline std::vector<fixture::Balance> Balances(int accounts, int sparseEvery, bool sound = false) {
  std::vector<fixture::Balance> rows;
  for (int a = 0; a < accounts; ++a) {
    char kcode[16];
    std::snprintf(kcode, sizeof kcode, "K%05d", a);
    const bool carries = a % 4 == 0 && !(sound && a % sparseEvery == 0);
    rows.push_back({kcode, " ", "000", fixture::Amount(carries ? "1000" : "0")});
    if (a % sparseEvery != 0) continue;
    rows.push_back({kcode, "001", "000", fixture::Amount("500")});
    rows.push_back({kcode, "002", "000", fixture::Amount("500")});
  }
  return rows;
}

// sparseEvery 1: dense.
inline void GenerateInstallation(const std::string& programData, int count, int accounts,
                                 int sparseEvery = 1, bool sound = false) {
  namespace fs = std::filesystem;
  fixture::Installation inst(programData);
  inst.WriteIni("0");
  inst.CreateSystemDatabase();
  fixture::RegisteredDataset d;
  d.info.enttext = platform::Sjis("ベンチ株式会社");
  d.info.shougou = d.info.enttext;
  d.balances = Balances(accounts, sparseEvery, sound);
  d.rec = 1;
  inst.AddDataset(d);
  {
    auto db = fixture::FixtureDb::Open(inst.FolderOf(d) + "/VOSKEN.fdb");
    std::vector<fixture::Row> master;
    for (int a = 0; a < accounts; ++a) {
      char kcode[16], user[16];
      std::snprintf(kcode, sizeof kcode, "K%05d", a);
      std::snprintf(user, sizeof user, "%05d", a);
      master.push_back({{"KCODE", std::string(kcode)},
                        {"USERCODE", std::string(user)},
                        {"KNAME", platform::Sjis("勘定科目") + user}});
    }
    db->Insert("KAMOKUMST", master);
  }
  d.createDatabase = false;
  for (int rec = 2; rec <= count; ++rec) {
    d.rec = rec;
    fs::create_directories(inst.FolderOf(d));
    fs::copy_file(inst.SystemFolder() + "/0001/VOSKEN.fdb", inst.FolderOf(d) + "/VOSKEN.fdb");
    inst.AddDataset(d);
  }
}

}  // namespace bench
