// The opening-balance check of one open dataset.
#pragma once

#include <memory>
#include <string>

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
  // The first matching KAMOKU_SZ row; zeros when none matches.
  AccountBalance ReadAccountBalance(const std::string& SCODE, const std::string& KCODE,
                                    const std::string& HCODE, const std::string& BCODE);

 private:
  data::TIBQuery query_;
};

// An account is listed when its own row carries any opening balance.
bool CarriesOpeningBalance(const AccountBalance& balance);

}  // namespace app
