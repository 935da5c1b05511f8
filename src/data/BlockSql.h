// Pieces of the EXECUTE BLOCK statements that read many lookups in one exchange with the server.
#pragma once

#include <string>
#include <vector>

namespace data {

// NAME followed by the number, as the blocks number their variables.
std::string Numbered(const std::string& name, int i);

// A variable of a block as its statements name it. The quoted name after the colon keeps the
// colon from being taken for a parameter of the client.
std::string BlockVar(const std::string& name);

// An input variable declared as the column it is compared with, from the parameter of its name.
std::string BlockInput(const std::string& variable, const std::string& column,
                       const std::string& param);

// The count of rows, up to two, into COUNT, then the row itself when it is the only one: a
// singleton select in a block must not meet a second row. FROM is the statement from its FROM
// on; INTO names variables unmarked.
std::string CountThenRead(const std::string& from, const std::string& columns,
                          const std::vector<std::string>& into, const std::string& count);

// One block that inserts ROWS rows into TABLE, a value for each of COLUMNS, each declared as
// its column. Row r's value of column C is bound to the parameter C followed by r.
std::string InsertBlock(const std::string& table, const std::vector<std::string>& columns,
                        size_t rows);

}  // namespace data
