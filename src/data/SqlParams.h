// Named parameters: ":NAME" in SQL text turned into positional markers.
#pragma once

#include <string>
#include <vector>

namespace data {

struct ParsedSql {
  std::string text;                // the SQL with every :NAME replaced by ?
  std::vector<std::string> names;  // the name of each marker, in order (upper-cased)
};

// Leaves string literals, quoted names and comments alone; one name may occur several times.
ParsedSql ParseNamedParams(const std::string& sql);

}  // namespace data
