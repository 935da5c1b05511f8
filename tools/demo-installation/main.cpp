// Creates a complete LOCAL installation of the accounting product for trying the tool:
// the configuration file, the system database and a handful of datasets of small
// Japanese businesses, some with unsound opening balances.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "data/EmbeddedLockFolder.h"

#include "fixture/Installation.h"
#include "platform/CommandLine.h"
#include "platform/Cp932.h"
#include "platform/Language.h"
#include "platform/Paths.h"
#include "platform/Version.h"

using fixture::Amount;
using fixture::Balance;
using fixture::RegisteredDataset;
using platform::EncodeDate;
using platform::Sjis;

namespace {

RegisteredDataset Dataset(int rec, const char* name, const char* tradeName, int year,
                          int firstMonth) {
  RegisteredDataset d;
  d.rec = rec;
  d.info.enttext = Sjis(name);
  d.info.shougou = Sjis(tradeName);
  d.info.nendo = year;
  d.info.kishu = EncodeDate(year, firstMonth, 1);
  d.info.kaisi = d.info.kishu;
  d.info.kaisino = firstMonth;
  int lastMonth = firstMonth == 1 ? 12 : firstMonth - 1;
  int lastYear = firstMonth == 1 ? year : year + 1;
  d.info.kimatu = EncodeDate(lastYear, lastMonth, platform::DaysInMonth(lastYear, lastMonth));
  return d;
}

void Add(RegisteredDataset& d, std::vector<Balance> rows) {
  d.balances.insert(d.balances.end(), rows.begin(), rows.end());
}

// An account whose sub-accounts carry the opening balance and whose own row is clean.
std::vector<Balance> Clean(const char* kcode) {
  return fixture::AccountWithSubAccounts(kcode, "0");
}

Balance Cash() {
  Balance cash;
  cash.kcode = "1110";
  cash.kaisizan = Amount("182400");
  return cash;
}

// Creates the installation in ROOT/ProgramData, replacing an earlier one.
void CreateInstallation(const std::filesystem::path& root);

}  // namespace

int main(int argc, char** argv) {
  platform::UseLanguage(platform::LanguageAsked());
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  const std::string usage = platform::Tf(
      "usage: {1} [--] FOLDER\n"
      "creates FOLDER/ProgramData with a LOCAL installation; run the tool with\n"
      "PROGRAMDATA=FOLDER/ProgramData\n",
      {name});
  static constexpr platform::KnownOption kOptions[] = {{"--help"}, {"-h"}, {"--version"}};
  const platform::CommandLine line = platform::ReadCommandLine(argc, argv, kOptions);
  std::vector<std::string> folders;
  for (const platform::CommandArgument& a : line.arguments) {
    if (a.option == "--help" || a.option == "-h") {
      std::cout << usage;
      return 0;
    }
    if (a.option == "--version") {
      std::cout << name << " " << platform::kVersion << "\n";
      return 0;
    }
    folders.push_back(a.value);
  }
  std::string wrong = line.error;
  if (wrong.empty() && folders.size() > 1) {
    wrong = platform::Tf("unexpected argument {1}", {folders[1]});
  }
  if (wrong.empty() && (folders.empty() || folders[0].empty())) {
    wrong = platform::T("a FOLDER is needed");
  }
  if (!wrong.empty()) return platform::RefuseCommandLine(std::cerr, name, wrong);
  std::error_code error;
  // The installation's files name each other: they must hold where the tool is started from.
  const std::filesystem::path root = std::filesystem::absolute(folders[0], error);
  if (error) {
    std::cerr << name << ": " << folders[0] << ": " << error.message() << "\n";
    return 1;
  }
  const std::string unmade =
      platform::Tf("the demo installation was not made in {1}: ", {root.string()});
  // The embedded engine needs a lock folder this user may use before its first database.
  const data::EngineLockFolder engineLock = data::PrepareEmbeddedLockFolder();
  if (!engineLock.note.empty()) std::cerr << name << ": " << engineLock.note << "\n";
  if (!engineLock.error.empty()) {
    std::cerr << name << ": " << unmade << engineLock.error << "\n";
    return 1;
  }
  try {
    CreateInstallation(root.lexically_normal());
  } catch (const std::exception& e) {
    std::string why = platform::Cp932ToUtf8(e.what());
    std::replace(why.begin(), why.end(), '\r', ' ');
    std::replace(why.begin(), why.end(), '\n', ' ');
    std::cerr << name << ": " << unmade << why << "\n";
    return 1;
  } catch (...) {
    std::cerr << name << ": " << unmade << platform::T("unknown error") << "\n";
    return 1;
  }
  std::cout << (root.lexically_normal() / "ProgramData").string() << "\n";
  return 0;
}

namespace {

void CreateInstallation(const std::filesystem::path& root) {
  std::filesystem::remove_all(root / "ProgramData");
  fixture::Installation inst(platform::FromOsPath((root / "ProgramData").string()));
  inst.WriteIni("0");
  inst.CreateSystemDatabase();

  RegisteredDataset yamada = Dataset(1, "山田商店 令和5年度", "株式会社 山田商店", 2023, 4);
  Add(yamada, {Cash()});
  Add(yamada, Clean("2110"));
  Add(yamada, fixture::AccountWithSubAccounts("1130", "1550000"));
  Balance receivable;
  receivable.kcode = "1150";
  receivable.komi = Amount("23000");
  Add(yamada, {receivable, Balance{"1150", "001", "000", Amount("640000")}});
  inst.AddDataset(yamada);

  // Kept in a folder of its own with a Japanese name, as offices often do.
  RegisteredDataset sato = Dataset(2, "佐藤工務店 令和5年", "有限会社 佐藤工務店", 2023, 1);
  sato.folder = platform::JoinPath(inst.ProgramData(), Sjis("顧客データ/佐藤工務店"));
  Add(sato, {Cash()});
  Add(sato, Clean("1130"));
  Add(sato, Clean("2110"));
  inst.AddDataset(sato);

  RegisteredDataset suzuki = Dataset(3, "鈴木不動産 令和5年分", "鈴木 一郎", 2023, 1);
  suzuki.info.datatype = 2;
  suzuki.info.codetype = 2;
  Add(suzuki, Clean("1130"));
  Balance payable;
  payable.kcode = "2120";
  payable.nuki = Amount("-48000");
  Add(suzuki, {payable, Balance{"2120", "001", "000", Amount("-48000")}});
  inst.AddDataset(suzuki);

  // Registered, but its database was deleted: named among the datasets that could not be checked.
  RegisteredDataset tanaka = Dataset(4, "田中建設 令和4年度", "田中建設 株式会社", 2022, 4);
  tanaka.createDatabase = false;
  inst.AddDataset(tanaka);

  // Data version 5: opened, but not checked.
  RegisteredDataset takahashi =
      Dataset(5, "高橋デザイン 平成30年度", "高橋デザイン事務所", 2018, 4);
  takahashi.info.versions = {{5, 2, 1}};
  Add(takahashi, fixture::AccountWithSubAccounts("1130", "90000"));
  inst.AddDataset(takahashi);

  // Shared in the system folder; rent booked per department (本院 010, 分院 020).
  RegisteredDataset kenwa = Dataset(7, "健和会 令和5年度", "医療法人社団 健和会", 2023, 4);
  kenwa.info.datatype = 3;
  kenwa.netdrive = 1;
  kenwa.kyoyulock = 1;
  Add(kenwa, Clean("1130"));
  Add(kenwa, fixture::AccountWithSubAccounts("5210", "360000", "010"));
  Add(kenwa, fixture::AccountWithSubAccounts("5210", "120000", "020"));
  inst.AddDataset(kenwa);

  RegisteredDataset merged = Dataset(8, "山田商店・佐藤工務店 合算", "株式会社 山田商店", 2023, 4);
  merged.gassan = 1;
  merged.childRecs = {1, 2};
  Add(merged, Clean("1130"));
  Add(merged, fixture::AccountWithSubAccounts("2110", "275000"));
  inst.AddDataset(merged);

  // On another drive: registered, but not selected.
  RegisteredDataset branch = Dataset(9, "大阪支店 令和5年度", "株式会社 山田商店", 2023, 4);
  branch.netdrive = 2;
  branch.createDatabase = false;
  inst.AddDataset(branch);
}

}  // namespace
