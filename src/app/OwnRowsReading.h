// How the opening-balance check reads the accounts' own rows of a dataset.
#pragma once

#include <chrono>
#include <cstddef>

namespace app {

struct OwnRowsReading {
  // From this many accounts with sub-accounts on, every own row is read in one statement.
  size_t atOnceFrom = 256;
  // When the first two single reads take this long each on average, the rest are read in one
  // statement; zero: never.
  std::chrono::microseconds atOnceWhenSlowerThan{0};
};

}  // namespace app
