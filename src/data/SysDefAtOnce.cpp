// The operator's system definitions in one exchange with the server: the SYSDEF row, the two
// SYSTEMINI entries and the 29 SYSREG settings in one block, the missing settings written in one
// more. A missing SYSDEF row, a lookup of several rows, a failed statement or a value that does
// not convert leave everything to the statements of the row-by-row reading, nothing written.
#include <string>
#include <vector>

#include "data/AccInfoAnswers.h"
#include "data/BlockSql.h"
#include "data/DataModule.h"
#include "data/SysDefAnswers.h"

namespace data {

namespace {

constexpr int kIniEntries[2] = {10, 20};
// The longest SSTR taken in the block; a longer one is read by its own statement.
constexpr int kIniTextBytes = 8000;
// Character sets whose text the client receives as stored: NONE, OCTETS and SJIS_0208.
constexpr int64_t kAsStoredCharsets[] = {0, 1, 5};

std::string IniVar(int entry, const char* field) {
  return "I" + std::to_string(kIniEntries[entry]) + "_" + field;
}

std::string SysDefBlock(const std::vector<std::string>& columns) {
  std::string in = "EXECUTE BLOCK (" + BlockInput("BCV_OPC", "SYSDEF.OPCODE", "OPC");
  std::string out = ") RETURNS (DN INTEGER";
  std::string list;
  for (const std::string& c : columns) {
    out += ", " + c + " TYPE OF COLUMN SYSDEF." + c;
    list += (list.empty() ? "" : ",") + c;
  }
  std::string body =
      CountThenRead("FROM SYSDEF WHERE OPCODE=" + BlockVar("BCV_OPC"), list, columns, "DN");
  // SSTR is text kept as a blob: taken as its bytes, which is what reading the blob gives.
  out += ", SST INTEGER, SSS INTEGER, SSC INTEGER";
  body +=
      "SELECT F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_SET_ID FROM "
      "RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME=R.RDB$FIELD_SOURCE WHERE "
      "R.RDB$RELATION_NAME='SYSTEMINI' AND R.RDB$FIELD_NAME='SSTR' INTO " +
      BlockVar("SST") + "," + BlockVar("SSS") + "," + BlockVar("SSC") + "; ";
  for (int e = 0; e < 2; ++e) {
    std::vector<std::string> into;
    for (int r = 1; r <= 5; ++r) {
      const std::string field = "R" + std::to_string(r);
      out +=
          ", " + IniVar(e, field.c_str()) + " TYPE OF COLUMN SYSTEMINI.RESERVE" + std::to_string(r);
      into.push_back(IniVar(e, field.c_str()));
    }
    out += ", " + IniVar(e, "S") + " VARCHAR(" + std::to_string(kIniTextBytes) +
           ") CHARACTER SET OCTETS, " + IniVar(e, "N") + " INTEGER";
    into.push_back(IniVar(e, "S"));
    body += CountThenRead("FROM SYSTEMINI WHERE REC=" + std::to_string(kIniEntries[e]),
                          "RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,CAST(SSTR AS VARCHAR(" +
                              std::to_string(kIniTextBytes) + ") CHARACTER SET OCTETS)",
                          into, IniVar(e, "N"));
  }
  for (int i = 0; i < kSysRegSettings; ++i) {
    in += ", " + BlockInput(Numbered("BCV_RO", i), "SYSREG.OPCODE", Numbered("RO", i)) + ", " +
          BlockInput(Numbered("BCV_RC", i), "SYSREG.SCODE", Numbered("RC", i));
    out +=
        ", " + Numbered("R", i) + " TYPE OF COLUMN SYSREG.STEXT, " + Numbered("RN", i) + " INTEGER";
    body += CountThenRead("FROM SYSREG WHERE OPCODE=" + BlockVar(Numbered("BCV_RO", i)) +
                              " AND SCODE=" + BlockVar(Numbered("BCV_RC", i)),
                          "STEXT", {Numbered("R", i)}, Numbered("RN", i));
  }
  // One row, taken with the execution itself.
  return in + out + ") AS BEGIN " + body + "SUSPEND; END";
}

// What the block read; a question it cannot answer sends the reading back to the statements.
class PrefetchedSysDefAnswers : public SysDefAnswers {
 public:
  TSystemIniRec entries[2];
  bool entryFound[2] = {false, false};
  std::string settings[kSysRegSettings];
  bool settingFound[kSysRegSettings] = {};
  // The settings to write with their defaults, in the order they were asked for.
  std::vector<SysRegRead> missing;

  bool SysIni(TSystemIniRec& rec) override {
    rec.RESERVE1 = rec.RESERVE2 = rec.RESERVE3 = rec.RESERVE4 = rec.RESERVE5 = 0;
    rec.SSTR.clear();
    for (int e = 0; e < 2; ++e) {
      if (rec.REC != kIniEntries[e]) continue;
      if (entryFound[e]) rec = entries[e];
      return true;
    }
    throw AnswerUnknown();
  }
  void SysReg(const SysRegRead& read, TRegValue& value) override {
    const int i = next_++;
    if (i >= kSysRegSettings) throw AnswerUnknown();
    std::string text = settings[i];
    if (!settingFound[i]) {
      missing.push_back(read);
      text = read.defaultText;
    }
    value = RegValueFromText(text, read.type, BooleanRule::UpperCaseOnly);
  }

 private:
  int next_ = 0;
};

void WriteMissingSettings(TDM& dm, const std::vector<SysRegRead>& missing) {
  if (missing.empty() || dm.ReadOnly) return;
  TIBQuery insert(&dm.IBDatabaseDEF, &dm.IBTransactionDEF);
  insert.SetSQL(InsertBlock("SYSREG", {"OPCODE", "SCODE", "STYPE", "STEXT"}, missing.size()));
  for (size_t k = 0; k < missing.size(); ++k) {
    const int i = static_cast<int>(k);
    insert.ParamByName(Numbered("OPCODE", i)).SetAsInteger(missing[k].opCode);
    insert.ParamByName(Numbered("SCODE", i)).SetAsString(missing[k].code);
    insert.ParamByName(Numbered("STYPE", i)).SetAsString(missing[k].type);
    insert.ParamByName(Numbered("STEXT", i)).SetAsString(missing[k].defaultText);
  }
  insert.ExecSQL();
}

}  // namespace

bool ReadSysDefAtOnce(TDM& dm, core::TSystemDef& def) {
  try {
    const std::vector<std::string> columns = SysDefColumnNames();
    TIBQuery block(&dm.IBDatabaseDEF, &dm.IBTransactionDEF);
    block.SetSQL(SysDefBlock(columns));
    block.ParamByName("OPC").SetAsInteger(def.OperatorCode);
    const std::vector<SysRegRead> reads = SysRegReads(def);
    for (int i = 0; i < kSysRegSettings; ++i) {
      block.ParamByName(Numbered("RO", i)).SetAsInteger(reads[i].opCode);
      block.ParamByName(Numbered("RC", i)).SetAsString(reads[i].code);
    }
    block.OpenSingleRow();
    // A missing SYSDEF row is written by the statements; several leave "the first" to them.
    if (block.Eof() || block.FieldByName("DN").AsInteger() != 1) return false;
    // SSTR's bytes as the blob or text column gives them to this connection.
    const int64_t type = block.FieldByName("SST").AsInteger();
    const bool textBlob = type == 261 && block.FieldByName("SSS").AsInteger() == 1;
    bool asStored = false;
    for (int64_t c : kAsStoredCharsets)
      asStored = asStored || block.FieldByName("SSC").AsInteger() == c;
    if (!(textBlob || type == 37) || !asStored) return false;

    PrefetchedSysDefAnswers answers;
    for (int e = 0; e < 2; ++e) {
      const int64_t rows = block.FieldByName(IniVar(e, "N")).AsInteger();
      answers.entryFound[e] = rows == 1;
      TSystemIniRec& rec = answers.entries[e];
      rec.REC = kIniEntries[e];
      if (rows != 1) continue;
      int32_t* reserves[5] = {&rec.RESERVE1, &rec.RESERVE2, &rec.RESERVE3, &rec.RESERVE4,
                              &rec.RESERVE5};
      for (int r = 0; r < 5; ++r) {
        const std::string field = "R" + std::to_string(r + 1);
        *reserves[r] =
            static_cast<int32_t>(block.FieldByName(IniVar(e, field.c_str())).AsInteger());
      }
      rec.SSTR = block.FieldByName(IniVar(e, "S")).AsString();
    }
    for (int i = 0; i < kSysRegSettings; ++i) {
      const int64_t rows = block.FieldByName(Numbered("RN", i)).AsInteger();
      if (rows > 1) return false;
      answers.settingFound[i] = rows == 1;
      answers.settings[i] = block.FieldByName(Numbered("R", i)).AsString();
    }
    core::TSystemDef read = def;
    ReadSystemDefinitions(read, block, answers);
    WriteMissingSettings(dm, answers.missing);
    def = read;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace data
