// The opening-balance check of one open dataset.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/DatasetVisit.h"
#include "app/OwnRowsReading.h"
#include "data/IBQuery.h"
#include "platform/Currency.h"

namespace data {
class TDM;
}

namespace app {

struct AccountBalance {
  platform::TCurrency KAISIZAN, KISHU_KOMI, KISHU_NUKI;
};

// ReadAccountBalance's statement, prepared once per check on the data module's dataset
// database and used inside the caller's transaction.
class AccountBalanceReader {
 public:
  explicit AccountBalanceReader(data::TDM& dm);
  // The first matching KAMOKU_SZ row; zeros when none matches. An account's own row (HCODE
  // " ") comes from the rows ReadOwnRows read, where one was read for the key.
  AccountBalance ReadAccountBalance(const std::string& SCODE, const std::string& KCODE,
                                    const std::string& HCODE, const std::string& BCODE);
  // Reads every own row of the dataset (or only those of accounts with sub-accounts, the only
  // ones asked for) in one statement, keyed as the single-row read compares (trailing blanks
  // aside; a NULL key part matches nothing). A key with several own rows, or with a value that
  // does not convert, is left to the single-row read, so that "the first row" and the errors
  // stay its own; so is everything when the statement fails.
  void ReadOwnRows(bool onlyWithSubAccounts = false);

 private:
  struct OwnRow {
    AccountBalance balance;
    bool usable = true;
  };
  data::TIBQuery query_;
  std::unordered_map<std::string, OwnRow> own_;
};

// An account is listed when its own row carries any opening balance.
bool CarriesOpeningBalance(const AccountBalance& balance);

// The result text's line of a listed account ("     [%s] %s": user code and name), without its
// CR LF.
std::string AccountLine(const std::string& userCode, const std::string& name);

// The opening-balance check of the data module's open dataset: the result text ("     [%s] %s"
// lines, each ended by CR LF) and the report's account lines ("2;user code;name"); empty when
// nothing is listed, no text when the check failed (the failure has been reported). The own
// rows are read as `reading` says. found, when given, receives the listed accounts with their
// departments.
std::optional<std::string> CheckOpeningBalances(data::TDM& dm, std::vector<std::string>& accounts,
                                                const OwnRowsReading& reading,
                                                std::vector<TFoundAccount>* found = nullptr);

}  // namespace app
