// The typed settings stores SYSREG (system database) and ACCREG (dataset database).
#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "data/Errors.h"
#include "data/ScopedTransaction.h"
#include "platform/Cp932.h"

namespace data {

using platform::Sjis;

void TDM::funcGetSysReg(const std::string& code, const std::string& typeName, int32_t opCode,
                        const std::string& defaultText, TRegValue& value) {
  try {
    ScopedTransaction transaction(IBTransactionDEF);
    QueryDef.UseSQL("SELECT STEXT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
    QueryDef.ParamByName("OPCODE").SetAsInteger(opCode);
    QueryDef.ParamByName("SCODE").SetAsString(code);
    QueryDef.Open();
    std::string text;
    if (!QueryDef.Eof()) {
      text = QueryDef.FieldByName("STEXT").AsString();
    } else {
      QueryDef.Close();
      QueryDef.UseSQL(
          "INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )");
      QueryDef.ParamByName("OPCODE").SetAsInteger(opCode);
      QueryDef.ParamByName("SCODE").SetAsString(code);
      QueryDef.ParamByName("STYPE").SetAsString(typeName);
      QueryDef.ParamByName("STEXT").SetAsString(defaultText);
      QueryDef.ExecSQL();
      text = defaultText;
    }
    value = RegValueFromText(text, typeName, BooleanRule::UpperCaseOnly);
    QueryDef.Close();
    transaction.Commit();
  } catch (...) {
    ReportCaught(Sjis("システム共通変数の取得に失敗しました。"));
    QueryDef.Close();
  }
}

void TDM::funcGetSysRegCur(const std::string& code, const std::string& typeName,
                           const std::string& defaultText, TRegValue& value) {
  funcGetSysReg(code, typeName, Def.OperatorCode, defaultText, value);
}

void TDM::funcPutSysReg(const std::string& code, const std::string& typeName, int32_t opCode,
                        const TRegValue& value) {
  try {
    ScopedTransaction transaction(IBTransactionDEF);
    QueryDef.UseSQL("UPDATE SYSREG SET STEXT=:STEXT WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
    QueryDef.ParamByName("OPCODE").SetAsInteger(opCode);
    QueryDef.ParamByName("SCODE").SetAsString(code);
    std::string text;
    if (RegTextFromValue(value, typeName, text)) {
      QueryDef.ParamByName("STEXT").SetAsString(text);
    } else {
      QueryDef.ParamByName("STEXT").Clear();
    }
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
  DM->funcGetAccReg(group, code, typeName, defaultText, value);
}

void TDM::funcGetAccReg(const std::string& group, const std::string& code,
                        const std::string& typeName, const std::string& defaultText,
                        TRegValue& value) {
  TIBQuery& get = IBQAccRegGet;
  TIBQuery& put = IBQAccRegPut;
  try {
    ScopedTransaction transaction(*get.Transaction());
    get.UseSQL("SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE ");
    get.ParamByName("AGROUP").SetAsString(group);
    get.ParamByName("ACODE").SetAsString(code);
    get.Open();
    std::string text;
    if (!get.Eof()) {
      text = get.FieldByName("ATEXT").AsString();
    } else {
      text = defaultText;
      get.Close();
      put.UseSQL(
          "INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
      put.ParamByName("AGROUP").SetAsString(group);
      put.ParamByName("ACODE").SetAsString(code);
      put.ParamByName("ATYPE").SetAsString(typeName);
      put.ParamByName("ATEXT").SetAsString(defaultText);
      put.ExecSQL();
    }
    value = RegValueFromText(text, typeName, BooleanRule::AnyCase);
    get.Close();
    transaction.Commit();
  } catch (...) {
    get.Close();
    throw;
  }
}

}  // namespace data
