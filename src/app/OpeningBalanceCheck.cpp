/*
 * Lists the accounts whose own balance row (blank HCODE) in KAMOKU_SZ carries an opening balance,
 * among the accounts that also have sub-account rows. CheckOpeningBalances first gets the grouped
 * accounts, either from one statement that also reads each own row or from the plain grouped
 * query. It then takes each own balance from that result, from a cache filled by ReadOwnRows, or
 * from a single-row query. Everything runs in one transaction. Results come back three ways: CR LF
 * text lines, "2;user;name" entries in listed, and optionally TFoundAccount records. Any exception
 * clears the records, stores LastReadError, shows the error and yields no text.
 */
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

// Built once per check with parameters, then reused for every single-row read.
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

// NUL separators keep the parts apart, so ("A","BC","D") and ("AB","C","D") give different keys;
// without trailing blanks "100 " and "100" share one key.
std::string OwnRowKey(std::string_view scode, std::string_view kcode, std::string_view bcode) {
  std::string key(WithoutTrailingBlanks(scode));
  key += '\0';
  key += WithoutTrailingBlanks(kcode);
  key += '\0';
  key += WithoutTrailingBlanks(bcode);
  return key;
}

}  // namespace

// Fills the own-row cache in one query. Rows with a NULL key part are skipped, a key seen twice or
// a value that fails to convert is marked unusable, and a database error empties the cache so
// every account falls back to single reads.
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
  // The cache serves own rows only (blank HCODE); a key absent from a non-empty cache means no own
  // row, so a default balance is returned without a query.
  if (!own_.empty() && WithoutTrailingBlanks(HCODE).empty()) {
    const auto it = own_.find(OwnRowKey(SCODE, KCODE, BCODE));
    if (it == own_.end()) return {};
    if (it->second.usable) return it->second.balance;
  }
  // Single-row path: the first row found, or a default-constructed balance when there is none.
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

namespace {

// The accounts with sub-accounts, one per key and name: the grouped query's clauses.
const std::string kGroupedAccounts =
    " FROM KAMOKU_SZ SZ INNER JOIN KAMOKUMST KM ON ( KM.KCODE = SZ.KCODE ) WHERE SZ.HCODE<>' ' "
    "GROUP BY SZ.SCODE,SZ.KCODE,SZ.BCODE,KM.USERCODE, KM.KNAME";

struct GroupedAccount {
  std::string scode, kcode, bcode, user, name;
  // The own row's balance where the grouped query read it: none where the single-row read has
  // to say ("the first" of several own rows, a NULL key part, a value that does not convert).
  std::optional<AccountBalance> own;
};

// The grouped query with each account's own row read beside it, in one statement: the select
// list leaves the grouped rows and their order as they are. False, with nothing read, when the
// statement fails.
bool ReadWithOwnRows(data::TIBQuery& q, std::vector<GroupedAccount>& found) {
  // Tail of a subquery tied to the outer grouped row's key; it is reused for the count and the
  // three MAX columns.
  const std::string own =
      " FROM KAMOKU_SZ O WHERE O.SCODE=SZ.SCODE AND O.KCODE=SZ.KCODE AND O.BCODE=SZ.BCODE AND "
      "O.HCODE=' ')";
  q.SetSQL("SELECT SZ.SCODE,SZ.KCODE,SZ.BCODE,KM.USERCODE, KM.KNAME, (SELECT COUNT(*)" + own +
           " AS OWN_ROWS, (SELECT MAX(O.KAISIZAN)" + own +
           " AS KAISIZAN, (SELECT MAX(O.KISHU_KOMI)" + own +
           " AS KISHU_KOMI, (SELECT MAX(O.KISHU_NUKI)" + own + " AS KISHU_NUKI" + kGroupedAccounts);
  try {
    for (q.Open(); !q.Eof(); q.Next()) {
      GroupedAccount a{q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                       q.Fields(3).AsString(), q.Fields(4).AsString(), std::nullopt};
      const bool nullKey = q.Fields(0).IsNull() || q.Fields(1).IsNull() || q.Fields(2).IsNull();
      // Zero own rows means a default balance; exactly one gives its values. Two or more, a NULL
      // key or a failed conversion leave own empty, and the single-row read decides; for example a
      // count of 2 gives nullopt.
      const int64_t rows = q.Fields(5).AsInteger();
      if (!nullKey && rows == 0) a.own = AccountBalance{};
      if (!nullKey && rows == 1) {
        try {
          a.own = AccountBalance{q.Fields(6).AsCurrency(), q.Fields(7).AsCurrency(),
                                 q.Fields(8).AsCurrency()};
        } catch (const std::exception&) {
        }
      }
      found.push_back(std::move(a));
    }
    q.Close();
    return true;
  } catch (const data::EIBError&) {
    q.Close();
    found.clear();
    return false;
  }
}

}  // namespace

// Any one non-zero value among the three is enough to list the account.
bool CarriesOpeningBalance(const AccountBalance& b) {
  return b.KAISIZAN.units != 0 || b.KISHU_KOMI.units != 0 || b.KISHU_NUKI.units != 0;
}

OwnRowsReading TForm1::OwnRowsReadingOn(const data::TDM& dm) const {
  // Over a network the combined statement is used, with a cache threshold of 1 should it fail;
  // otherwise there is no combined statement and the cache starts at OwnRowsReadAtOnce accounts.
  if (!dm.ReadsAtOnceOn(dm.IBDatabaseDAT)) return {OwnRowsReadAtOnce, false};
  return {1, true};
}

std::optional<std::string> TForm1::CheckOpeningBalances() {
  return app::CheckOpeningBalances(*data::DM, *AccountList, OwnRowsReadingOn(*data::DM));
}

std::string AccountLine(const std::string& userCode, const std::string& name) {
  return "     [" + userCode + "] " + name;
}

std::optional<std::string> CheckOpeningBalances(data::TDM& dm, std::vector<std::string>& listed,
                                                const OwnRowsReading& reading,
                                                std::vector<TFoundAccount>* foundAccounts) {
  listed.clear();
  dm.LastReadError.clear();
  if (foundAccounts) foundAccounts->clear();
  TStringList lines;
  data::TIBTransaction& tr = dm.IBTransactionDAT;
  data::TIBQuery accounts(&dm.IBDatabaseDAT, &tr);
  try {
    AccountBalanceReader balances(dm);
    data::ScopedTransaction transaction(tr, data::ScopedTransaction::Leave::RollingBack,
                                        data::ScopedTransaction::Own::Active);
    std::vector<GroupedAccount> found;
    // ReadWithOwnRows runs only when the reading asks for it; on its failure the plain path below
    // runs instead.
    const bool withOwn = reading.onlyWithSubAccounts && ReadWithOwnRows(accounts, found);
    if (!withOwn) {
      accounts.SetSQL("SELECT SZ.SCODE,SZ.KCODE,SZ.BCODE,KM.USERCODE, KM.KNAME" + kGroupedAccounts);
      // The accounts with sub-accounts first, so that the grouped query's errors come first.
      for (accounts.Open(); !accounts.Eof(); accounts.Next()) {
        found.push_back(
            {accounts.FieldByName("SCODE").AsString(), accounts.FieldByName("KCODE").AsString(),
             accounts.FieldByName("BCODE").AsString(), accounts.FieldByName("USERCODE").AsString(),
             accounts.FieldByName("KNAME").AsString(), std::nullopt});
      }
      accounts.Close();
      // With the default threshold of 256, 300 grouped accounts bring one cache read, while 100
      // are read one by one.
      if (!found.empty() && found.size() >= reading.atOnceFrom) {
        balances.ReadOwnRows(reading.onlyWithSubAccounts);
      }
    }
    for (const GroupedAccount& a : found) {
      const AccountBalance own =
          a.own ? *a.own : balances.ReadAccountBalance(a.scode, a.kcode, " ", a.bcode);
      if (CarriesOpeningBalance(own)) {
        lines.push_back(AccountLine(a.user, a.name));
        listed.push_back("2;" + a.user + ";" + a.name);
        if (foundAccounts) foundAccounts->push_back({a.user, a.name, a.bcode});
      }
    }
    // Commits only once every balance is read; the transaction was set up to roll back when left
    // without this.
    transaction.Commit();
  } catch (const data::EIBError& e) {
    accounts.Close();
    if (foundAccounts) foundAccounts->clear();
    // Keeps the error on one line for the caller (a dataset's ReadError).
    dm.LastReadError = data::CaughtOnOneLine();
    data::fnShowIBError(e, Sjis("残高チェック"), dm.IBDatabaseDAT.DatabaseName, dm.Def);
    return std::nullopt;
  } catch (const std::exception& e) {
    accounts.Close();
    if (foundAccounts) foundAccounts->clear();
    dm.LastReadError = data::CaughtOnOneLine();
    data::fnShowError(Sjis("残高チェック"), e.what());
    return std::nullopt;
  }
  std::string text;
  // Each line ends in CR LF; with no findings the text is empty, which differs from the nullopt of
  // a failure.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace app
