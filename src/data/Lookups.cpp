// Small lookups on the open dataset: type names, account codes, total names, holders.
#include <cstdio>

#include "data/AccInfo.h"
#include "data/DataModule.h"
#include "data/Errors.h"
#include "data/ScopedTransaction.h"
#include "platform/Cp932.h"

namespace data {

using platform::Sjis;

namespace {

// Returns the CP932 head followed by value, formatted through format into a 40-byte tail.
std::string Refusal(const char* head, const char* format, int32_t value) {
  char tail[40];
  std::snprintf(tail, sizeof tail, format, value);
  return Sjis(head) + tail;
}

[[noreturn]] void RefuseDataType(int32_t dataType) {
  throw std::runtime_error(
      Refusal("このプログラムでは、該当のデータタイプを処理することが出来ません。", "(DataType=%d)",
              dataType));
}

[[noreturn]] void RefuseCodeType(int32_t codeType) {
  throw std::runtime_error(
      Refusal("このプログラムでは、該当のコードタイプを処理することが出来ません。", "(CodeType=%d)",
              codeType));
}

}  // namespace

TACCINF AccInfo;

// Data types 1 to 3 each have a name, and any other value throws with its number.
std::string TDM::fnDataTypeName(int32_t dataType) {
  switch (dataType) {
    case 1:
      return Sjis("法人");
    case 2:
      return Sjis("個人");
    case 3:
      return Sjis("医療法人");
  }
  RefuseDataType(dataType);
}

std::string TDM::fnCodeTypeName(int32_t dataType, int32_t codeType) {
  // Called only for its check: an unknown data type throws before the code type is looked at.
  fnDataTypeName(dataType);
  // Data type 2 distinguishes code types 1 to 3. The other data types allow only code type 1,
  // which has an empty name.
  if (dataType == 2) {
    switch (codeType) {
      case 1:
        return Sjis("一般");
      case 2:
        return Sjis("不動産");
      case 3:
        return Sjis("クリニック");
    }
  } else if (codeType == 1) {
    return {};
  }
  RefuseCodeType(codeType);
}

void TDM::SetSystemCode(const std::string& name, std::string& kcode, std::string& userCode) {
  ScopedTransaction transaction(IBTransactionDAT);
  try {
    IBQACC1.SQLClear();
    IBQACC1.SQLAdd("SELECT A.KCODE,K.USERCODE FROM ACCDEF2 A");
    IBQACC1.SQLAdd("INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE)");
    IBQACC1.SQLAdd("WHERE A.KNAME=:NAME");
    IBQACC1.ParamByName("NAME").SetAsString(name);
    IBQACC1.Open();
    // The outputs are cleared only once Open has succeeded, so a failure leaves the caller's
    // values as they were. Only the first row found is taken.
    kcode.clear();
    userCode.clear();
    if (!IBQACC1.Eof()) {
      kcode = IBQACC1.FieldByName("KCODE").AsString();
      userCode = IBQACC1.FieldByName("USERCODE").AsString();
    }
    IBQACC1.Close();
    transaction.EndQuietly(true);
  } catch (...) {
    // The cursor is closed before the error leaves, so IBQACC1 is free for the next lookup.
    IBQACC1.Close();
    throw;
  }
}

std::string TDM::fnGetUserCode(const std::string& kcode) {
  std::string result;
  // An empty or all-blank code gives empty text without touching the database.
  if (kcode.find_first_not_of(' ') == std::string::npos) return result;
  ScopedTransaction transaction(IBTransactionDAT, ScopedTransaction::Leave::Committing);
  try {
    // UseSQL keeps an earlier preparation of the same text, so repeated calls skip the prepare.
    IBQACC1.UseSQL("SELECT USERCODE FROM KAMOKUMST\r\nWHERE KCODE=:KCODE");
    if (!IBQACC1.Prepared()) IBQACC1.Prepare();
    IBQACC1.ParamByName("KCODE").SetAsString(kcode);
    IBQACC1.Open();
    if (!IBQACC1.Eof()) result = IBQACC1.FieldByName("USERCODE").AsString();
    IBQACC1.Close();
  } catch (...) {
    IBQACC1.Close();
    throw;
  }
  return result;
}

std::string TDM::fnGetAccTotalName(const std::string& group, const std::string& column) {
  std::string result;
  try {
    ScopedTransaction transaction(IBTransactionDAT, ScopedTransaction::Leave::Committing);
    IBQACC1.SQLClear();
    // column is placed into the statement text as given, while group travels as a parameter.
    IBQACC1.SQLAdd("SELECT " + column + " FROM ACCTOTALNAME");
    IBQACC1.SQLAdd("WHERE KGROUP=:KGROUP");
    IBQACC1.ParamByName("KGROUP").SetAsString(group);
    // When there are several rows, the last one's value stays.
    for (IBQACC1.Open(); !IBQACC1.Eof(); IBQACC1.Next()) result = IBQACC1.Fields(0).AsString();
    IBQACC1.Close();
  } catch (...) {
    // Failures are reported here and not raised. The caller gets empty text, or whatever value was
    // read before the failure.
    ReportCaught(Sjis("集計名称の取得に失敗しました。"));
    IBQACC1.Close();
  }
  return result;
}

void TDM::fnGetTusinId(int32_t rec, int entry) {
  // Both entries are emptied first, so a missing table or row leaves them empty. at() throws for
  // an entry outside the lists before any query runs.
  Info.AccHolders.at(entry).clear();
  Info.AccPasswords.at(entry).clear();
  // fnExistence_Table also uses IBQACC1, so it must finish before this statement is set.
  if (!fnExistence_Table("TUSIN_ID")) return;
  ScopedTransaction transaction(IBTransactionDAT, ScopedTransaction::Leave::Committing);
  try {
    IBQACC1.SQLClear();
    IBQACC1.SQLAdd("SELECT REC,HOLDER,PASWORD FROM TUSIN_ID");
    IBQACC1.SQLAdd("WHERE REC=:REC");
    IBQACC1.ParamByName("REC").SetAsInteger(rec);
    for (IBQACC1.Open(); !IBQACC1.Eof(); IBQACC1.Next()) {
      Info.AccHolders[entry] = IBQACC1.FieldByName("HOLDER").AsString();
      Info.AccPasswords[entry] = IBQACC1.FieldByName("PASWORD").AsString();
    }
    IBQACC1.Close();
  } catch (...) {
    IBQACC1.Close();
    throw;
  }
}

bool TDM::fnExistence_Table(const std::string& tableName) {
  bool result = false;
  try {
    // A table counts as present when the system table lists at least one column under that name.
    // The name is compared exactly as given.
    IBQACC1.UseSQL("SELECT Count(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:Table_NAME");
    if (!IBQACC1.Prepared()) IBQACC1.Prepare();
    IBQACC1.ParamByName("Table_NAME").SetAsString(tableName);
    IBQACC1.Open();
    result = !IBQACC1.Eof() && IBQACC1.Fields(0).AsInteger() > 0;
    IBQACC1.Close();
  } catch (const EIBError&) {
    IBQACC1.Close();
    return false;
  } catch (...) {
    IBQACC1.Close();
    throw;
  }
  return result;
}

}  // namespace data
