/*
 * Builds the text of Firebird EXECUTE BLOCK statements. BlockVar names a block variable quoted in
 * upper case, and BlockInput declares an input typed like a column and fed from a named parameter.
 * InsertBlock combines the two so that one statement inserts many rows. CountThenRead yields a
 * body fragment that reads a row only after finding that it is the only match.
 */
#include "data/BlockSql.h"

#include "platform/Cp932.h"

namespace data {

std::string Numbered(const std::string& name, int i) {
  return name + std::to_string(i);
}

std::string BlockVar(const std::string& name) {
  // Quoted, the name is taken as written: as declared unquoted, it is upper case.
  return ":\"" + platform::UpperAscii(name) + "\"";
}

std::string BlockInput(const std::string& variable, const std::string& column,
                       const std::string& param) {
  return variable + " TYPE OF COLUMN " + column + " = :" + param;
}

std::string CountThenRead(const std::string& from, const std::string& columns,
                          const std::vector<std::string>& into, const std::string& count) {
  std::string targets;
  for (const std::string& v : into) targets += (targets.empty() ? "" : ",") + BlockVar(v);
  // FIRST 2 caps the count at two, so COUNT ends as 0, 1 or 2, and the singleton select runs only
  // when it is exactly 1.
  return "SELECT COUNT(*) FROM (SELECT FIRST 2 1 AS X " + from + ") INTO " + BlockVar(count) +
         "; IF (" + BlockVar(count) + " = 1) THEN SELECT " + columns + " " + from + " INTO " +
         targets + "; ";
}

std::string InsertBlock(const std::string& table, const std::vector<std::string>& columns,
                        size_t rows) {
  std::string in, list, body;
  for (const std::string& c : columns) list += (list.empty() ? "" : ",") + c;
  for (size_t r = 0; r < rows; ++r) {
    std::string values;
    for (const std::string& c : columns) {
      // Columns A and B over two rows bind the parameters A0, B0, A1 and B1.
      const std::string param = Numbered(c, static_cast<int>(r));
      in += (in.empty() ? "" : ", ") + BlockInput("BCV_" + param, table + "." + c, param);
      values += (values.empty() ? "" : ",") + BlockVar("BCV_" + param);
    }
    body += "INSERT INTO " + table + "(" + list + ") VALUES(" + values + "); ";
  }
  return "EXECUTE BLOCK (" + in + ") AS BEGIN " + body + "END";
}

}  // namespace data
