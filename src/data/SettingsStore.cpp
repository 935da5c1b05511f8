// The typed settings stores SYSREG (system database) and ACCREG (dataset database).
#include <functional>
#include <string>

#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "data/Errors.h"
#include "data/ScopedTransaction.h"
#include "platform/Cp932.h"

namespace data {

using platform::Sjis;

namespace {

// A settings table's two statements and the names its rows take.
struct SettingsTable {
  const char* select;  // the stored text, by the key
  const char* insert;  // a row with its default, by the key
  // The column whose value ReadOrInsertSetting returns from the select's row.
  const char* textField;
  const char* typeParam;
  const char* textParam;
};

const SettingsTable kSysReg = {
    "SELECT STEXT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE ",
    "INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )", "STEXT",
    "STYPE", "STEXT"};
// This select also returns ATYPE, which ReadOrInsertSetting does not read.
const SettingsTable kAccReg = {
    "SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE ",
    "INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)", "ATEXT",
    "ATYPE", "ATEXT"};

// The setting's stored text; where no row holds it, its default, written with its type unless
// the run writes nothing. The key's parameters are set by `key` on each statement; get and put
// may be one query.
std::string ReadOrInsertSetting(TIBQuery& get, TIBQuery& put, const SettingsTable& table,
                                const std::string& typeName, const std::string& defaultText,
                                bool readOnly, const std::function<void(TIBQuery&)>& key) {
  // get is closed on both paths before put is used, which is what lets funcGetSysReg pass one
  // query as both.
  get.UseSQL(table.select);
  key(get);
  get.Open();
  if (!get.Eof()) {
    std::string text = get.FieldByName(table.textField).AsString();
    get.Close();
    return text;
  }
  get.Close();
  // With readOnly nothing is inserted, so every later read also misses the row and returns the
  // default.
  if (readOnly) return defaultText;
  put.UseSQL(table.insert);
  key(put);
  put.ParamByName(table.typeParam).SetAsString(typeName);
  put.ParamByName(table.textParam).SetAsString(defaultText);
  // The row stores the default as text; the caller converts the returned text, so a new setting
  // and a stored one convert the same way.
  put.ExecSQL();
  put.Close();
  return defaultText;
}

}  // namespace

void TDM::funcGetSysReg(const std::string& code, const std::string& typeName, int32_t opCode,
                        const std::string& defaultText, TRegValue& value) {
  try {
    // Starts a transaction on IBTransactionDEF only when none is active; Commit ends only one it
    // started, and an exception leaves the destructor to roll it back.
    ScopedTransaction transaction(IBTransactionDEF);
    const std::string text = ReadOrInsertSetting(QueryDef, QueryDef, kSysReg, typeName, defaultText,
                                                 ReadOnly, [&](TIBQuery& q) {
                                                   q.ParamByName("OPCODE").SetAsInteger(opCode);
                                                   q.ParamByName("SCODE").SetAsString(code);
                                                 });
    // UpperCaseOnly: a stored "true" reads as false here.
    value = RegValueFromText(text, typeName, BooleanRule::UpperCaseOnly);
    transaction.Commit();
  } catch (...) {
    ReportCaught(Sjis("システム共通変数の取得に失敗しました。"));
    // Closes the query so a failure partway through a read does not leave it open for its next
    // use.
    QueryDef.Close();
  }
}

void TDM::funcGetSysRegCur(const std::string& code, const std::string& typeName,
                           const std::string& defaultText, TRegValue& value) {
  // Same as funcGetSysReg, with the operator code taken from Def.
  funcGetSysReg(code, typeName, Def.OperatorCode, defaultText, value);
}

void TDM::funcPutSysReg(const std::string& code, const std::string& typeName, int32_t opCode,
                        const TRegValue& value) {
  // In read-only mode nothing is written and nothing is reported.
  if (ReadOnly) return;
  try {
    ScopedTransaction transaction(IBTransactionDEF);
    QueryDef.UseSQL("UPDATE SYSREG SET STEXT=:STEXT WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
    QueryDef.ParamByName("OPCODE").SetAsInteger(opCode);
    QueryDef.ParamByName("SCODE").SetAsString(code);
    std::string text;
    if (RegTextFromValue(value, typeName, text)) {
      QueryDef.ParamByName("STEXT").SetAsString(text);
    } else {
      // An unknown type name clears the parameter, so STEXT is set to NULL.
      QueryDef.ParamByName("STEXT").Clear();
    }
    // UPDATE only: a missing row is not created here, so the write changes nothing until a read
    // has inserted the row.
    QueryDef.ExecSQL();
    transaction.Commit();
  } catch (...) {
    ReportCaught(Sjis("システム共通変数の保存に失敗しました。"));
  }
}

void TDM::funcPutSysRegCur(const std::string& code, const std::string& typeName,
                           const TRegValue& value) {
  funcPutSysReg(code, typeName, Def.OperatorCode, value);
}

void funcGetAccReg(const std::string& group, const std::string& code, const std::string& typeName,
                   const std::string& defaultText, TRegValue& value) {
  // Forwards to the member function of the global DM.
  DM->funcGetAccReg(group, code, typeName, defaultText, value);
}

void TDM::funcGetAccReg(const std::string& group, const std::string& code,
                        const std::string& typeName, const std::string& defaultText,
                        TRegValue& value) {
  TIBQuery& get = IBQAccRegGet;
  try {
    // Uses the get query's own transaction, not IBTransactionDEF.
    ScopedTransaction transaction(*get.Transaction());
    const std::string text = ReadOrInsertSetting(get, IBQAccRegPut, kAccReg, typeName, defaultText,
                                                 ReadOnly, [&](TIBQuery& q) {
                                                   q.ParamByName("AGROUP").SetAsString(group);
                                                   q.ParamByName("ACODE").SetAsString(code);
                                                 });
    // AnyCase: for ACCREG, "true" reads as true as well.
    value = RegValueFromText(text, typeName, BooleanRule::AnyCase);
    transaction.Commit();
  } catch (...) {
    get.Close();
    // Unlike the SYSREG reads, a failure here is rethrown to the caller after the query is closed.
    throw;
  }
}

}  // namespace data
