// How the opening-balance check reads the accounts' own rows of a dataset.
#pragma once

#include <cstddef>

namespace app {

struct OwnRowsReading {
  // From this many accounts with sub-accounts on, the own rows are read in one statement.
  size_t atOnceFrom = 256;
  // The grouped query brings each account's own row with it (and a second statement, if it has
  // to be read after all, reads only the own rows of accounts with sub-accounts).
  bool onlyWithSubAccounts = false;
};

}  // namespace app
