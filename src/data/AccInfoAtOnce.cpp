// The accounting information in a few exchanges with the server: the ACCDEF1 row in one, every
// lookup in one block, the missing settings written in one more. Where a lookup has more than
// one row, a statement fails or a value does not convert, nothing has been written and the
// statements of the row-by-row reading give the result, the defaults and the error texts.
#include <string>
#include <utility>
#include <vector>

#include "data/AccInfo.h"
#include "data/AccInfoAnswers.h"
#include "data/BlockSql.h"
#include "data/DataModule.h"
#include "data/Errors.h"
#include "platform/Cp932.h"

namespace data {

using platform::Sjis;

namespace {

// A lookup's first row and how many rows it has, counted up to two.
struct Found {
  std::string first, second;
  int64_t rows = 0;
};

// The system account names and the settings' groups and codes in CP932, converted once.
const std::vector<std::string>& SystemNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const char* n : kSystemAccountNameList) v.push_back(Sjis(n));
    return v;
  }();
  return names;
}
const std::vector<std::pair<std::string, std::string>>& SettingKeys() {
  static const std::vector<std::pair<std::string, std::string>> keys = [] {
    std::vector<std::pair<std::string, std::string>> v;
    for (const DatasetSetting& s : kDatasetSettingList) v.emplace_back(Sjis(s.group), Sjis(s.code));
    return v;
  }();
  return keys;
}

// The block's input variables, by a prefix that no column has.
std::string In(const char* name, int i) {
  return "BCV_" + Numbered(name, i);
}

// Every lookup of the accounting information in one block; TUSIN_ID is read only by the block
// that names it, as a dataset may lack the table.
std::string LookupBlock(bool withTusin) {
  std::string in = "EXECUTE BLOCK (" + BlockInput("BCV_FU", "KAMOKUMST.KCODE", "FU");
  std::string out = ") RETURNS (FUC TYPE OF COLUMN KAMOKUMST.USERCODE, FUN INTEGER";
  std::string body = "IF (" + BlockVar("BCV_FU") + " IS NOT NULL) THEN BEGIN " +
                     CountThenRead("FROM KAMOKUMST WHERE KCODE=" + BlockVar("BCV_FU"), "USERCODE",
                                   {"FUC"}, "FUN") +
                     "END ";
  for (int i = 0; i < kSystemAccountNames; ++i) {
    in += ", " + BlockInput(In("N", i), "ACCDEF2.KNAME", Numbered("N", i));
    out += ", " + Numbered("K", i) + " TYPE OF COLUMN ACCDEF2.KCODE, " + Numbered("U", i) +
           " TYPE OF COLUMN KAMOKUMST.USERCODE, " + Numbered("KN", i) + " INTEGER";
    body += CountThenRead(
        "FROM ACCDEF2 A INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE) WHERE A.KNAME=" +
            BlockVar(In("N", i)),
        "A.KCODE,K.USERCODE", {Numbered("K", i), Numbered("U", i)}, Numbered("KN", i));
  }
  for (int i = 0; i < kPlusNameGroups; ++i) {
    in += ", " + BlockInput(In("G", i), "ACCTOTALNAME.KGROUP", Numbered("G", i));
    out += ", " + Numbered("P", i) + " TYPE OF COLUMN ACCTOTALNAME.PLUSNAME, " + Numbered("PN", i) +
           " INTEGER";
    body += CountThenRead("FROM ACCTOTALNAME WHERE KGROUP=" + BlockVar(In("G", i)), "PLUSNAME",
                          {Numbered("P", i)}, Numbered("PN", i));
  }
  out += ", TUS INTEGER";
  body += "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='TUSIN_ID' INTO " +
          BlockVar("TUS") + "; ";
  if (withTusin) {
    out += ", TH TYPE OF COLUMN TUSIN_ID.HOLDER, TP TYPE OF COLUMN TUSIN_ID.PASWORD, TN INTEGER";
    body += "IF (" + BlockVar("TUS") + " > 0) THEN BEGIN " +
            CountThenRead("FROM TUSIN_ID WHERE REC=1", "HOLDER,PASWORD", {"TH", "TP"}, "TN") +
            "END ";
  }
  for (int i = 0; i < kDatasetSettings; ++i) {
    in += ", " + BlockInput(In("SG", i), "ACCREG.AGROUP", Numbered("SG", i)) + ", " +
          BlockInput(In("SC", i), "ACCREG.ACODE", Numbered("SC", i));
    out +=
        ", " + Numbered("S", i) + " TYPE OF COLUMN ACCREG.ATEXT, " + Numbered("SN", i) + " INTEGER";
    body += CountThenRead(
        "FROM ACCREG WHERE AGROUP=" + BlockVar(In("SG", i)) + " AND ACODE=" + BlockVar(In("SC", i)),
        "ATEXT", {Numbered("S", i)}, Numbered("SN", i));
  }
  out +=
      ", VMA TYPE OF COLUMN ACCVERSION.MAJOR, VMI1 TYPE OF COLUMN ACCVERSION.MINOR1, VMI2 TYPE OF "
      "COLUMN ACCVERSION.MINOR2, VN INTEGER";
  body += "SELECT COUNT(*) FROM (SELECT FIRST 1 1 AS X FROM ACCVERSION) INTO " + BlockVar("VN") +
          "; SELECT FIRST 1 MAJOR,MINOR1,MINOR2 FROM ACCVERSION ORDER BY MAJOR DESC,MINOR1 "
          "DESC,MINOR2 DESC INTO " +
          BlockVar("VMA") + "," + BlockVar("VMI1") + "," + BlockVar("VMI2") + "; ";
  // One row, taken with the execution itself.
  return in + out + ") AS BEGIN " + body + "SUSPEND; END";
}

class PrefetchedAnswers : public AccInfoAnswers {
 public:
  std::string fumeiKcode;
  Found fumei;
  Found names[kSystemAccountNames];
  Found plus[kPlusNameGroups];
  bool tusinExists = false;
  Found tusin;
  Found settings[kDatasetSettings];
  int32_t version[3] = {0, 0, 0};
  bool versionFound = false;
  // The settings to write with their defaults, in the order they were asked for.
  std::vector<int> missing;

  // Every lookup has one row at most, so that "the first row" is the only one.
  bool Unambiguous() const {
    auto single = [](const Found& f) { return f.rows <= 1; };
    bool all = single(fumei) && single(tusin);
    for (const Found& f : names) all = all && single(f);
    for (const Found& f : plus) all = all && single(f);
    for (const Found& f : settings) all = all && single(f);
    return all;
  }

  std::string PlusName(const std::string& group) override {
    for (int i = 0; i < kPlusNameGroups; ++i) {
      if (group == kPlusNameGroupList[i]) return plus[i].first;
    }
    throw AnswerUnknown();
  }
  void SystemCode(const std::string& name, std::string& kcode, std::string& userCode) override {
    for (int i = 0; i < kSystemAccountNames; ++i) {
      if (name != SystemNames()[i]) continue;
      kcode = names[i].first;
      userCode = names[i].second;
      return;
    }
    throw AnswerUnknown();
  }
  std::string UserCode(const std::string& kcode) override {
    if (kcode.find_first_not_of(' ') == std::string::npos) return {};
    if (kcode != fumeiKcode) throw AnswerUnknown();
    return fumei.first;
  }
  void TusinId(TACCINF& a) override {
    a.AccHolders[1].clear();
    a.AccPasswords[1].clear();
    if (!tusinExists || tusin.rows == 0) return;
    a.AccHolders[1] = tusin.first;
    a.AccPasswords[1] = tusin.second;
  }
  void Setting(const std::string& group, const std::string& code, const std::string& typeName,
               const std::string& defaultText, TRegValue& value) override {
    for (int i = 0; i < kDatasetSettings; ++i) {
      if (SettingKeys()[i] != std::make_pair(group, code)) continue;
      std::string text = settings[i].first;
      if (settings[i].rows == 0) {
        missing.push_back(i);
        text = defaultText;
      }
      value = RegValueFromText(text, typeName, BooleanRule::AnyCase);
      return;
    }
    throw AnswerUnknown();
  }
  void Version(TACCINF& a) override {
    a.AccVerMajor = a.AccVerMinor1 = a.AccVerMinor2 = 0;
    if (!versionFound) return;
    a.AccVerMajor = version[0];
    a.AccVerMinor1 = version[1];
    a.AccVerMinor2 = version[2];
  }
};

Found Read(TIBQuery& q, const std::string& first, const std::string& second,
           const std::string& rows) {
  Found f;
  f.rows = q.FieldByName(rows).AsInteger();
  if (f.rows != 1) return f;
  f.first = q.FieldByName(first).AsString();
  if (!second.empty()) f.second = q.FieldByName(second).AsString();
  return f;
}

// Runs the lookup block; false when the dataset's tables do not allow it.
bool Prefetch(TDM& dm, PrefetchedAnswers& answers) {
  TIBQuery block(&dm.IBDatabaseDAT, &dm.IBTransactionDAT);
  bool withTusin = true;
  for (;;) {
    block.SetSQL(LookupBlock(withTusin));
    try {
      block.Prepare();
      break;
    } catch (const EIBError&) {
      // Without TUSIN_ID the block that names it cannot be prepared: the other one can.
      if (!withTusin) return false;
      withTusin = false;
    }
  }
  if (answers.fumeiKcode.find_first_not_of(' ') == std::string::npos) {
    block.ParamByName("FU").Clear();
  } else {
    block.ParamByName("FU").SetAsString(answers.fumeiKcode);
  }
  for (int i = 0; i < kSystemAccountNames; ++i) {
    block.ParamByName(Numbered("N", i)).SetAsString(SystemNames()[i]);
  }
  for (int i = 0; i < kPlusNameGroups; ++i) {
    block.ParamByName(Numbered("G", i)).SetAsString(kPlusNameGroupList[i]);
  }
  for (int i = 0; i < kDatasetSettings; ++i) {
    block.ParamByName(Numbered("SG", i)).SetAsString(SettingKeys()[i].first);
    block.ParamByName(Numbered("SC", i)).SetAsString(SettingKeys()[i].second);
  }
  block.OpenSingleRow();
  if (block.Eof()) return false;
  answers.fumei = Read(block, "FUC", "", "FUN");
  for (int i = 0; i < kSystemAccountNames; ++i) {
    answers.names[i] = Read(block, Numbered("K", i), Numbered("U", i), Numbered("KN", i));
  }
  for (int i = 0; i < kPlusNameGroups; ++i) {
    answers.plus[i] = Read(block, Numbered("P", i), "", Numbered("PN", i));
  }
  answers.tusinExists = block.FieldByName("TUS").AsInteger() > 0;
  // A TUSIN_ID that the block could not name is read statement by statement.
  if (answers.tusinExists && !withTusin) return false;
  if (withTusin) answers.tusin = Read(block, "TH", "TP", "TN");
  for (int i = 0; i < kDatasetSettings; ++i) {
    answers.settings[i] = Read(block, Numbered("S", i), "", Numbered("SN", i));
  }
  answers.versionFound = block.FieldByName("VN").AsInteger() > 0;
  for (int i = 0; i < 3; ++i) {
    answers.version[i] =
        static_cast<int32_t>(block.FieldByName(i == 0 ? "VMA" : Numbered("VMI", i)).AsInteger());
  }
  block.Close();
  return answers.Unambiguous();
}

// The settings that were missing, with their defaults, in one statement.
void WriteMissingSettings(TDM& dm, const std::vector<int>& missing) {
  if (missing.empty() || dm.ReadOnly) return;
  TIBQuery insert(&dm.IBDatabaseDAT, &dm.IBTransactionDAT);
  insert.SetSQL(InsertBlock("ACCREG", {"AGROUP", "ACODE", "ATYPE", "ATEXT"}, missing.size()));
  for (size_t k = 0; k < missing.size(); ++k) {
    const int i = static_cast<int>(k);
    const DatasetSetting& s = kDatasetSettingList[missing[k]];
    insert.ParamByName(Numbered("AGROUP", i)).SetAsString(Sjis(s.group));
    insert.ParamByName(Numbered("ACODE", i)).SetAsString(Sjis(s.code));
    insert.ParamByName(Numbered("ATYPE", i)).SetAsString(s.type());
    insert.ParamByName(Numbered("ATEXT", i)).SetAsString(s.defaultText);
  }
  insert.ExecSQL();
}

}  // namespace

bool ReadAccInfoAtOnce(TDM& dm, TACCINF& a) {
  try {
    TIBQuery accdef1(&dm.IBDatabaseDAT, &dm.IBTransactionDAT);
    accdef1.SetSQL("SELECT * FROM ACCDEF1");
    accdef1.OpenSingleRow();
    if (accdef1.Eof()) return false;
    PrefetchedAnswers answers;
    TIBField* fumei = accdef1.FindField("FUMEI_KCODE");
    if (!fumei) return false;
    answers.fumeiKcode = fumei->AsString();
    if (!Prefetch(dm, answers)) return false;
    // The fields a read leaves alone keep what the last dataset left in them.
    TACCINF read = a;
    ReadAccInfo(dm, read, accdef1, answers);
    WriteMissingSettings(dm, answers.missing);
    a = read;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace data
