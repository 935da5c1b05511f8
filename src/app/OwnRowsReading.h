// How the opening-balance check reads the accounts' own rows of a dataset.
#pragma once

#include <cstddef>

namespace app {

struct OwnRowsReading {
  // From this many accounts with sub-accounts on, the own rows are read in one statement.
  size_t atOnceFrom = 256;
  // That statement reads only the own rows of accounts with sub-accounts, not every own row.
  bool onlyWithSubAccounts = false;
};

}  // namespace app
