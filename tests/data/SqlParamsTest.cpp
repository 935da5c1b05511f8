#include "data/SqlParams.h"

#include <gtest/gtest.h>

#include "platform/Cp932.h"

using data::ParseNamedParams;

// In "A::B" the first colon stays as it is and the second one starts the name B.
TEST(SqlParams, NamesBecomeMarkersOutsideLiteralsAndComments) {
  struct Case {
    std::string sql, text;
    std::vector<std::string> names;
  } cases[] = {
      {"SELECT STEXT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE ",
       "SELECT STEXT FROM SYSREG WHERE OPCODE=? AND SCODE=? ",
       {"OPCODE", "SCODE"}},
      {"VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )",
       "VALUES(?,?,?,? )",
       {"OPCODE", "SCODE", "STYPE", "STEXT"}},
      {"WHERE A=:k OR B=:K", "WHERE A=? OR B=?", {"K", "K"}},
      {"WHERE HCODE<>' ' AND X=':NO' AND \"Y:Z\"=:P",
       "WHERE HCODE<>' ' AND X=':NO' AND \"Y:Z\"=?",
       {"P"}},
      {"SELECT 'it''s :X' FROM T -- :C\nWHERE /* :D */ A=:A",
       "SELECT 'it''s :X' FROM T -- :C\nWHERE /* :D */ A=?",
       {"A"}},
      {"RDB$RELATION_NAME=:Table_NAME", "RDB$RELATION_NAME=?", {"TABLE_NAME"}},
      {"SELECT A::B", "SELECT A:?", {"B"}},
  };
  for (const Case& c : cases) {
    data::ParsedSql p = ParseNamedParams(c.sql);
    EXPECT_EQ(p.text, c.text) << c.sql;
    EXPECT_EQ(p.names, c.names) << c.sql;
  }
}

// The CP932 literal is built by Sjis and must come out byte for byte unchanged; only the :K after
// it becomes a marker.
TEST(SqlParams, Cp932TextWithColonLikeTrailBytesStaysWhole) {
  // "ソ" is 0x83 0x5C; no trail byte can be a colon, but the literal must pass unchanged.
  std::string sql = "WHERE KNAME=" + platform::Sjis("'ソフト:表'") + " AND K=:K";
  data::ParsedSql p = ParseNamedParams(sql);
  EXPECT_EQ(p.text, "WHERE KNAME=" + platform::Sjis("'ソフト:表'") + " AND K=?");
  EXPECT_EQ(p.names, std::vector<std::string>{"K"});
}
