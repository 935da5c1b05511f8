// The opening-balance check of one open dataset.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "data/IBQuery.h"
#include "platform/Currency.h"

namespace app {

struct AccountBalance {
  platform::TCurrency KAISIZAN, KISHU_KOMI, KISHU_NUKI;
};

// ReadAccountBalance's statement, prepared once per check on the dataset database
// and used inside the caller's transaction.
class AccountBalanceReader {
 public:
  AccountBalanceReader();
  // The first matching KAMOKU_SZ row; zeros when none matches. An account's own row (HCODE
  // " ") comes from the rows ReadOwnRows read, where one was read for the key.
  AccountBalance ReadAccountBalance(const std::string& SCODE, const std::string& KCODE,
                                    const std::string& HCODE, const std::string& BCODE);
  // Reads every own row of the dataset in one statement, keyed as the single-row read
  // compares (trailing blanks aside; a NULL key part matches nothing). A key with several
  // own rows, or with a value that does not convert, is left to the single-row read, so
  // that "the first row" and the errors stay its own; so is everything when the statement
  // fails.
  void ReadOwnRows();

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

}  // namespace app
