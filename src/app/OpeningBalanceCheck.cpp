#include "app/OpeningBalanceCheck.h"

#include <string_view>
#include <vector>

#include "app/Form1.h"
#include "data/DataModule.h"
#include "data/Errors.h"
#include "data/ScopedTransaction.h"
#include "platform/Cp932.h"

namespace app {

using platform::Sjis;

AccountBalanceReader::AccountBalanceReader(data::TDM& dm)
    : query_(&dm.IBDatabaseDAT, &dm.IBTransactionDAT) {
  query_.SQLAdd("SELECT KAISIZAN, KISHU_KOMI,KISHU_NUKI FROM KAMOKU_SZ ");
  query_.SQLAdd("WHERE (SCODE=:SCODE) AND (KCODE=:KCODE) AND (HCODE=:HCODE) AND (BCODE=:BCODE)");
}

namespace {

// The engine compares strings with trailing blanks ignored.
std::string_view WithoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string OwnRowKey(std::string_view scode, std::string_view kcode, std::string_view bcode) {
  std::string key(WithoutTrailingBlanks(scode));
  key += '\0';
  key += WithoutTrailingBlanks(kcode);
  key += '\0';
  key += WithoutTrailingBlanks(bcode);
  return key;
}

}  // namespace

void AccountBalanceReader::ReadOwnRows(bool onlyWithSubAccounts) {
  data::TIBQuery rows(query_.Database(), query_.Transaction());
  std::string sql =
      "SELECT SCODE,KCODE,BCODE,KAISIZAN,KISHU_KOMI,KISHU_NUKI FROM KAMOKU_SZ SZ WHERE HCODE=' '";
  // The grouped query's keys match these rows as they match the accounts' own rows.
  if (onlyWithSubAccounts) {
    sql +=
        " AND EXISTS (SELECT 1 FROM KAMOKU_SZ S2 WHERE S2.SCODE=SZ.SCODE AND S2.KCODE=SZ.KCODE "
        "AND S2.BCODE=SZ.BCODE AND S2.HCODE<>' ')";
  }
  rows.SetSQL(sql);
  try {
    for (rows.Open(); !rows.Eof(); rows.Next()) {
      const data::TIBField& s = rows.Fields(0);
      const data::TIBField& k = rows.Fields(1);
      const data::TIBField& b = rows.Fields(2);
      if (s.IsNull() || k.IsNull() || b.IsNull()) continue;
      auto [it, first] = own_.try_emplace(OwnRowKey(s.AsString(), k.AsString(), b.AsString()));
      OwnRow& row = it->second;
      if (!first) {
        row.usable = false;  // which is "the first row" is the single-row read's to say
        continue;
      }
      try {
        row.balance = {rows.Fields(3).AsCurrency(), rows.Fields(4).AsCurrency(),
                       rows.Fields(5).AsCurrency()};
      } catch (const std::exception&) {
        row.usable = false;  // the single-row read raises it when the account is reached
      }
    }
    rows.Close();
  } catch (const data::EIBError&) {
    rows.Close();
    own_.clear();
  }
}

AccountBalance AccountBalanceReader::ReadAccountBalance(const std::string& SCODE,
                                                        const std::string& KCODE,
                                                        const std::string& HCODE,
                                                        const std::string& BCODE) {
  if (!own_.empty() && WithoutTrailingBlanks(HCODE).empty()) {
    const auto it = own_.find(OwnRowKey(SCODE, KCODE, BCODE));
    if (it == own_.end()) return {};
    if (it->second.usable) return it->second.balance;
  }
  query_.ParamByName("SCODE").SetAsString(SCODE);
  query_.ParamByName("KCODE").SetAsString(KCODE);
  query_.ParamByName("HCODE").SetAsString(HCODE);
  query_.ParamByName("BCODE").SetAsString(BCODE);
  query_.Open();
  AccountBalance b;
  if (!query_.Eof()) {
    b.KAISIZAN = query_.FieldByName("KAISIZAN").AsCurrency();
    b.KISHU_KOMI = query_.FieldByName("KISHU_KOMI").AsCurrency();
    b.KISHU_NUKI = query_.FieldByName("KISHU_NUKI").AsCurrency();
  }
  query_.Close();
  return b;
}

bool CarriesOpeningBalance(const AccountBalance& b) {
  return b.KAISIZAN.units != 0 || b.KISHU_KOMI.units != 0 || b.KISHU_NUKI.units != 0;
}

OwnRowsReading TForm1::OwnRowsReadingOn(const data::TIBDatabase& database) const {
  if (database.LocalOnly) return {OwnRowsReadAtOnce, false};
  return {1, true};
}

std::optional<std::string> TForm1::CheckOpeningBalances() {
  return app::CheckOpeningBalances(*data::DM, *AccountList,
                                   OwnRowsReadingOn(data::DM->IBDatabaseDAT));
}

std::string AccountLine(const std::string& userCode, const std::string& name) {
  return "     [" + userCode + "] " + name;
}

std::optional<std::string> CheckOpeningBalances(data::TDM& dm, std::vector<std::string>& listed,
                                                const OwnRowsReading& reading,
                                                std::vector<TFoundAccount>* foundAccounts) {
  listed.clear();
  if (foundAccounts) foundAccounts->clear();
  TStringList lines;
  data::TIBTransaction& tr = dm.IBTransactionDAT;
  data::TIBQuery accounts(&dm.IBDatabaseDAT, &tr);
  try {
    AccountBalanceReader balances(dm);
    data::ScopedTransaction transaction(tr, data::ScopedTransaction::Leave::RollingBack,
                                        data::ScopedTransaction::Own::Active);
    accounts.SetSQL(
        "SELECT SZ.SCODE,SZ.KCODE,SZ.BCODE,KM.USERCODE, KM.KNAME FROM KAMOKU_SZ SZ INNER JOIN "
        "KAMOKUMST KM ON ( KM.KCODE = SZ.KCODE ) WHERE SZ.HCODE<>' ' GROUP BY "
        "SZ.SCODE,SZ.KCODE,SZ.BCODE,KM.USERCODE, KM.KNAME");
    // The accounts with sub-accounts first, so that the grouped query's errors come first.
    struct Account {
      std::string scode, kcode, bcode, user, name;
    };
    std::vector<Account> found;
    for (accounts.Open(); !accounts.Eof(); accounts.Next()) {
      found.push_back(
          {accounts.FieldByName("SCODE").AsString(), accounts.FieldByName("KCODE").AsString(),
           accounts.FieldByName("BCODE").AsString(), accounts.FieldByName("USERCODE").AsString(),
           accounts.FieldByName("KNAME").AsString()});
    }
    accounts.Close();
    if (!found.empty() && found.size() >= reading.atOnceFrom) {
      balances.ReadOwnRows(reading.onlyWithSubAccounts);
    }
    for (const Account& a : found) {
      if (CarriesOpeningBalance(balances.ReadAccountBalance(a.scode, a.kcode, " ", a.bcode))) {
        lines.push_back(AccountLine(a.user, a.name));
        listed.push_back("2;" + a.user + ";" + a.name);
        if (foundAccounts) foundAccounts->push_back({a.user, a.name, a.bcode});
      }
    }
    transaction.Commit();
  } catch (const data::EIBError& e) {
    accounts.Close();
    if (foundAccounts) foundAccounts->clear();
    data::fnShowIBError(e, Sjis("残高チェック"), dm.IBDatabaseDAT.DatabaseName, dm.Def);
    return std::nullopt;
  } catch (const std::exception& e) {
    accounts.Close();
    if (foundAccounts) foundAccounts->clear();
    data::fnShowError(Sjis("残高チェック"), e.what());
    return std::nullopt;
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace app
