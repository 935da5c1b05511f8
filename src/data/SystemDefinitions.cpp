// The operator's system definitions: the SYSDEF row, SYSTEMINI entries and SYSREG settings.
#include <strings.h>

#include <utility>

#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "data/Errors.h"
#include "data/ScopedTransaction.h"
#include "data/SysDefAnswers.h"
#include "platform/Cp932.h"

namespace data {

using platform::Sjis;

namespace {

// Built once on first use and kept for the process. Both GetSysIni and fnGetSysDef show it through
// ReportCaught when they fail.
const std::string& FailureMessage() {
  static const std::string text =
      Sjis("システム情報の取得に失敗しました。") + "\r" + Sjis("アプリケーションを終了します。");
  return text;
}

// The 64 SYSDEF columns in reading order: strings and integers.
using StringField = std::string core::TSystemDef::*;
using IntField = int32_t core::TSystemDef::*;
// The macros below set exactly one of text and integer. The readers test text first and take the
// integer member otherwise.
struct SysDefColumn {
  const char* name;
  StringField text;
  IntField integer;
};

// #n gives the member's own spelling, and FieldByName uses that spelling as the column name. A
// member can be listed only if its column has the same name.
#define TEXT_COLUMN(n) \
  { #n, &core::TSystemDef::n, nullptr }
#define INT_COLUMN(n) \
  { #n, nullptr, &core::TSystemDef::n }
const SysDefColumn kSysDefColumns[] = {
    TEXT_COLUMN(DataDir),
    TEXT_COLUMN(PrinterName),
    INT_COLUMN(MFLeft),
    INT_COLUMN(MFTop),
    INT_COLUMN(MFWidth),
    INT_COLUMN(MFHeight),
    INT_COLUMN(LastMenu),
    TEXT_COLUMN(FontName),
    INT_COLUMN(FontSize),
    INT_COLUMN(FontStyle),
    INT_COLUMN(FontCharSet),
    INT_COLUMN(FontHeight),
    INT_COLUMN(GridResize),
    INT_COLUMN(ShowHint),
    INT_COLUMN(GridMaxRow),
    INT_COLUMN(GridRsiz),
    INT_COLUMN(ClientColor),
    INT_COLUMN(ClientColor1),
    INT_COLUMN(ClientColor2),
    INT_COLUMN(ClientColor3),
    INT_COLUMN(ForeColor),
    INT_COLUMN(BorderColor),
    INT_COLUMN(ActiveColor),
    INT_COLUMN(ThruBorderColor),
    INT_COLUMN(ColHeaderColor),
    INT_COLUMN(FixedTopColor),
    INT_COLUMN(RowHeaderColor),
    INT_COLUMN(FixedLeftColor),
    INT_COLUMN(TotalColor),
    INT_COLUMN(NetColor1),
    INT_COLUMN(NetColor2),
    INT_COLUMN(PLineColor1),
    INT_COLUMN(PLineColor2),
    INT_COLUMN(PreviewZOOM),
    INT_COLUMN(PanelColor),
    INT_COLUMN(PanelBackColor),
    INT_COLUMN(MenuPrintSw),
    INT_COLUMN(HojWait),
    INT_COLUMN(DicSwitch),
    INT_COLUMN(DicTekAuto),
    INT_COLUMN(DicTorAuto),
    INT_COLUMN(DicUsednt),
    INT_COLUMN(DicType),
    INT_COLUMN(DicNum1),
    INT_COLUMN(DicNum2),
    INT_COLUMN(DicSortType),
    INT_COLUMN(ColHeaderGradColor1),
    INT_COLUMN(ColHeaderGradColor2),
    INT_COLUMN(ShowDataSentaku),
    TEXT_COLUMN(ZenkaiDrive),
    INT_COLUMN(UserPrint),
    INT_COLUMN(SwkTotal),
    INT_COLUMN(SwkLine),
    INT_COLUMN(KingakuPlus),
    INT_COLUMN(ZeroPrint),
    INT_COLUMN(SankakuPlus),
    INT_COLUMN(TEK_AUTOUP),
    INT_COLUMN(TOR_AUTOUP),
    INT_COLUMN(Reserve1),
    INT_COLUMN(Reserve2),
    INT_COLUMN(Reserve3),
    INT_COLUMN(Reserve4),
    INT_COLUMN(Reserve5),
    TEXT_COLUMN(SSTR),
};
#undef TEXT_COLUMN
#undef INT_COLUMN
// Adding or removing a column without changing this count fails to compile.
static_assert(sizeof kSysDefColumns / sizeof kSysDefColumns[0] == 64);

// The default SYSDEF row, parameter by parameter.
const std::pair<const char*, int32_t> kDefaultRow[] = {
    {"ColHeaderColor", 14408667},
    {"ColHeaderGradColor1", 16777215},
    {"ColHeaderGradColor2", 14408667},
    {"ClientColor", 16777215},
    {"ClientColor1", 16777215},
    {"ClientColor2", 14807295},
    {"TotalColor", 9357311},
    {"ActiveColor", 2386943},
    {"NetColor1", 14155735},
    {"NetColor2", 14155735},
    {"PLineColor1", 30976},
    {"PLineColor2", 30976},
    {"DICSWITCH", 0},
    {"DicTekAuto", 1},
    {"DicTorAuto", 1},
};

struct SysRegSetting {
  const char* code;
  bool integer;
  const char* defaultText;  // nullptr: the Reserve4 bit
};

// Index i here is index i of def.SysRegSettings and of the SysRegReads result, so the order must
// not change. Codes and default texts pass through Sjis only when they are read.
const SysRegSetting kSettings[kSysRegSettings] = {
    {"元帳最終行残高出力区", true, nullptr},
    {"試算表集計出力区分", true, "0"},
    {"元帳タイトル出力区分", true, "0"},
    {"試算表ＢＳ改ページ区", true, "1"},
    {"試算表タイトル出力区", true, "0"},
    {"試算表タイトル", false, "試　算　表"},
    {"全科目ＢＳタイトル", false, "資産・負債・純資産"},
    {"全科目資産タイトル", false, "資産の部"},
    {"全科目負債タイトル", false, "負債・純資産の部"},
    {"全科目ＰＬタイトル", false, "損益"},
    {"定形A4資産タイトル", false, "資産の部"},
    {"定形A4負債タイトル", false, "負債・純資産の部"},
    {"定形A4ＰＬタイトル", false, "損益"},
    {"定形A4販売費タイトル", false, "販売費・一般管理費"},
    {"定形A3ＢＳタイトル", false, "資産・負債・純資産"},
    {"定形A3ＰＬタイトル", false, "損益"},
    {"データ破損チェック区", true, "1"},
    {"サーバのデータの場所", true, "0"},
    {"摘要項目の編集モード", true, "0"},
    {"摘要項目の入力区分", true, "0"},
    {"取引先項目の入力区分", true, "0"},
    {"裏面の罫線印刷区分", true, "0"},
    {"消費税コード印刷区分", true, "1"},
    {"決算書手形相殺区分", true, "0"},
    {"決算書販売費組入区分", true, "0"},
    {"試算表行数調整区分", true, "0"},
    {"連想辞書コード入力区", true, "0"},
    {"連想辞書リスト並び順", true, "0"},
    {"元帳付箋マーク出力区", true, "0"},
};
// The setting at this index of kSettings is read under a group-wide op code rather than the
// operator's own.
constexpr int kDataCheckSetting = 16;

// The value after "KEY=" on the line of that key (letter case ignored); empty when absent.
std::string ValueOf(const std::string& lines, const std::string& key) {
  // The first matching line wins, and lines without '=' are skipped. Example: for lines "NAME=A"
  // and "TEL=12" with key "tel", the result is "12", taken as is, spaces included.
  for (const std::string& line : SplitLines(lines)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos && platform::SameTextAscii(line.substr(0, eq), key)) {
      return line.substr(eq + 1);
    }
  }
  return {};
}

}  // namespace

// Fills rec from the SYSTEMINI row whose REC equals rec.REC. The RESERVE fields and SSTR are reset
// first. With no row, or more than one, the caller gets zeros and empty text and still true. False
// comes only after a failure is caught in a transaction started here.
bool TDM::GetSysIni(TSystemIniRec& rec) {
  rec.RESERVE1 = rec.RESERVE2 = rec.RESERVE3 = rec.RESERVE4 = rec.RESERVE5 = 0;
  rec.SSTR.clear();
  // A failure inside a caller's transaction is the caller's to report.
  ScopedTransaction transaction(IBTransactionDEF);
  try {
    IBQSysDefGet.SQLClear();
    IBQSysDefGet.SQLAdd("SELECT RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR FROM SYSTEMINI");
    IBQSysDefGet.SQLAdd("WHERE REC=:REC");
    IBQSysDefGet.ParamByName("REC").SetAsInteger(rec.REC);
    IBQSysDefGet.Open();
    if (!IBQSysDefGet.Eof()) {
      // Working on a copy keeps REC and rec's other fields, and rec changes only once the row is
      // known to be the only one.
      TSystemIniRec found = rec;
      found.RESERVE1 = static_cast<int32_t>(IBQSysDefGet.FieldByName("RESERVE1").AsInteger());
      found.RESERVE2 = static_cast<int32_t>(IBQSysDefGet.FieldByName("RESERVE2").AsInteger());
      found.RESERVE3 = static_cast<int32_t>(IBQSysDefGet.FieldByName("RESERVE3").AsInteger());
      found.RESERVE4 = static_cast<int32_t>(IBQSysDefGet.FieldByName("RESERVE4").AsInteger());
      found.RESERVE5 = static_cast<int32_t>(IBQSysDefGet.FieldByName("RESERVE5").AsInteger());
      found.SSTR = IBQSysDefGet.FieldByName("SSTR").AsString();
      IBQSysDefGet.Next();
      if (IBQSysDefGet.Eof()) rec = found;  // only exactly one row counts
    }
    IBQSysDefGet.Close();
    transaction.Commit();
    return true;
  } catch (...) {
    IBQSysDefGet.Close();
    // In a caller's transaction the exception goes on unchanged, with the query already closed.
    if (!transaction.Started()) throw;
    ReportCaught(FailureMessage());
    transaction.EndQuietly(false);
    return false;
  }
}

namespace {

// Each setting and entry a statement of its own, on the system database as it is then.
class StatementSysDefAnswers : public SysDefAnswers {
 public:
  // dm_ is a reference, so the TDM must outlive this object.
  explicit StatementSysDefAnswers(TDM& dm) : dm_(dm) {}
  bool SysIni(TSystemIniRec& rec) override { return dm_.GetSysIni(rec); }
  // value goes in holding the setting's current contents and comes back with funcGetSysReg's
  // answer.
  void SysReg(const SysRegRead& read, TRegValue& value) override {
    dm_.funcGetSysReg(read.code, read.type, read.opCode, read.defaultText, value);
  }

 private:
  TDM& dm_;
};

}  // namespace

// Returns 64 names, in kSysDefColumns order.
std::vector<std::string> SysDefColumnNames() {
  std::vector<std::string> names;
  for (const SysDefColumn& c : kSysDefColumns) names.push_back(c.name);
  return names;
}

// Example: OperatorGroup 3 gives op code 39999 for the data-check setting, while every other
// setting uses OperatorCode. For the entry with no default, Reserve4 = 65 has bit 64 set and gives
// "1", and Reserve4 = 2 gives "0". def's row fields must therefore already be filled.
std::vector<SysRegRead> SysRegReads(const core::TSystemDef& def) {
  std::vector<SysRegRead> reads;
  for (int i = 0; i < kSysRegSettings; ++i) {
    const SysRegSetting& s = kSettings[i];
    reads.push_back({Sjis(s.code), s.integer ? TypeInteger() : TypeText(),
                     i == kDataCheckSetting ? def.OperatorGroup * 10000 + 9999 : def.OperatorCode,
                     s.defaultText ? Sjis(s.defaultText) : ((def.Reserve4 & 64) ? "1" : "0")});
  }
  return reads;
}

namespace {

// What follows the SYSDEF row: the SYSINI entries and the SYSREG settings.
void ReadBesideTheRow(core::TSystemDef& def, SysDefAnswers& answers) {
  // Cleared first, so a SysIni answer of false leaves empties and zeros rather than earlier
  // values.
  def.IniName.clear();
  def.IniJyusho.clear();
  def.IniTel.clear();
  def.Ini10Reserve1 = def.Ini10Reserve2 = def.Ini20Reserve1 = 0;
  TSystemIniRec entry10;
  entry10.REC = 10;
  // Entry 10 supplies the NAME, JYUSHO and TEL lines of SSTR plus two reserves, and entry 20 only
  // RESERVE1. Through GetSysIni a missing row still answers true, with the reset values.
  if (answers.SysIni(entry10)) {
    def.IniName = ValueOf(entry10.SSTR, "NAME");
    def.IniJyusho = ValueOf(entry10.SSTR, "JYUSHO");
    def.IniTel = ValueOf(entry10.SSTR, "TEL");
    def.Ini10Reserve1 = entry10.RESERVE1;
    def.Ini10Reserve2 = entry10.RESERVE2;
  }
  TSystemIniRec entry20;
  entry20.REC = 20;
  if (answers.SysIni(entry20)) def.Ini20Reserve1 = entry20.RESERVE1;

  // Built only now, because the op codes and defaults depend on the row just read into def.
  const std::vector<SysRegRead> reads = SysRegReads(def);
  for (int i = 0; i < kSysRegSettings; ++i) {
    const SysRegRead& read = reads[i];
    // The answer overwrites the value, and both the integer and the text are copied back whatever
    // the type.
    TRegValue value = read.type == TypeInteger()
                          ? TRegValue::OfInteger(def.SysRegSettings[i].integer)
                          : TRegValue::OfText(def.SysRegSettings[i].text);
    answers.SysReg(read, value);
    def.SysRegSettings[i].integer = value.integer;
    def.SysRegSettings[i].text = value.text;
  }
}

// A column of the operator's row as the insert below makes it: its value there, 1 for
// SankakuPlus, else NULL, which reads as 0.
int32_t NewRowValue(const char* column) {
  // Mirrors fnGetSysDef's insert, which writes a literal 1 for SankakuPlus. Names compare without
  // letter case, so the column DicSwitch finds "DICSWITCH" and gives 0. ColHeaderColor gives
  // 14408667, and FontSize, which is absent, gives 0.
  if (strcasecmp(column, "SankakuPlus") == 0) return 1;
  for (const auto& [name, value] : kDefaultRow) {
    if (strcasecmp(column, name) == 0) return value;
  }
  return 0;
}

}  // namespace

// sysdef must be open on the operator's row. It is closed before the SYSINI reads, because
// GetSysIni reuses IBQSysDefGet, the query fnGetSysDef passes here.
void ReadSystemDefinitions(core::TSystemDef& def, TIBQuery& sysdef, SysDefAnswers& answers) {
  for (const SysDefColumn& c : kSysDefColumns) {
    TIBField& f = sysdef.FieldByName(c.name);
    if (c.text) {
      def.*c.text = f.AsString();
    } else {
      def.*c.integer = static_cast<int32_t>(f.AsInteger());
    }
  }
  sysdef.Close();
  ReadBesideTheRow(def, answers);
}

// Gives def what reading back a freshly inserted row would give, without writing anything.
void ReadNewSystemDefinitions(core::TSystemDef& def, SysDefAnswers& answers) {
  for (const SysDefColumn& c : kSysDefColumns) {
    if (c.text) {
      def.*c.text = std::string();
    } else {
      def.*c.integer = NewRowValue(c.name);
    }
  }
  ReadBesideTheRow(def, answers);
}

// Fills core::SystemDef for def.OperatorCode. When there is no row, a ReadOnly run builds it in
// memory; otherwise defaults are inserted and read back. An existing row is read directly. Any
// exception is reported and gives false.
bool TDM::fnGetSysDef() {
  core::TSystemDef& def = core::SystemDef;
  try {
    // Ends the transaction in any case, one already active too.
    ScopedTransaction transaction(IBTransactionDEF, ScopedTransaction::Leave::RollingBack,
                                  ScopedTransaction::Own::Active);
    // SysDefReadAtOnce records which path ran. ReadSysDefAtOnce is tried only where ReadsAtOnceOn
    // allows it, and a false from it falls back to the statements below.
    SysDefReadAtOnce = ReadsAtOnceOn(IBDatabaseDEF) && ReadSysDefAtOnce(*this, def);
    if (!SysDefReadAtOnce) {
      IBQSysDefGet.UseSQL("SELECT * FROM SYSDEF WHERE OPCODE=:OPCODE");
      IBQSysDefGet.ParamByName("OPCODE").SetAsInteger(def.OperatorCode);
      // Prepares only once, so repeated calls reuse the prepared statement.
      if (!IBQSysDefGet.Prepared()) IBQSysDefGet.Prepare();
      IBQSysDefGet.Open();
      StatementSysDefAnswers answers(*this);
      // Eof straight after Open means this operator has no row yet.
      if (IBQSysDefGet.Eof() && ReadOnly) {
        // The row a normal run would write first, in memory.
        IBQSysDefGet.Close();
        ReadNewSystemDefinitions(def, answers);
      } else if (IBQSysDefGet.Eof()) {
        // Closes the get query before the insert, so it can be reopened on the new row.
        IBQSysDefGet.Close();
        IBQSysDefPut.SQLClear();
        IBQSysDefPut.SQLAdd(
            "INSERT INTO SYSDEF(OPCODE,SankakuPlus,ColHeaderColor,ColHeaderGradColor1,"
            "ColHeaderGradColor2,");
        IBQSysDefPut.SQLAdd(
            "ClientColor,ClientColor1,ClientColor2,TotalColor,ActiveColor,NetColor1,NetColor2,"
            "PLineColor1,PLineColor2,DICSWITCH,DicTekAuto,DicTorAuto)");
        IBQSysDefPut.SQLAdd(
            "VALUES(:OPCODE,1,:ColHeaderColor,:ColHeaderGradColor1,:ColHeaderGradColor2,");
        IBQSysDefPut.SQLAdd(
            ":ClientColor,:ClientColor1,:ClientColor2,:TotalColor,:ActiveColor,:NetColor1,"
            ":NetColor2,:PLineColor1,:PLineColor2,:DICSWITCH,:DicTekAuto,:DicTorAuto)");
        IBQSysDefPut.ParamByName("OPCODE").SetAsInteger(def.OperatorCode);
        // Each name must match a parameter in the SQL above. OPCODE and SankakuPlus's literal 1
        // lie outside the table.
        for (const auto& [name, value] : kDefaultRow) {
          IBQSysDefPut.ParamByName(name).SetAsInteger(value);
        }
        IBQSysDefPut.ExecSQL();
        // The reopened query sees the row inserted in this same transaction.
        IBQSysDefGet.ParamByName("OPCODE").SetAsInteger(def.OperatorCode);
        IBQSysDefGet.Open();
        ReadSystemDefinitions(def, IBQSysDefGet, answers);
      } else {
        ReadSystemDefinitions(def, IBQSysDefGet, answers);
      }
    }
    // Also commits the insert. An exception before this line leaves the transaction to the scope
    // object.
    transaction.Commit();
    return true;
  } catch (...) {
    ReportCaught(FailureMessage());
    // Closing after the report leaves the query closed for the next call, whichever step failed.
    IBQSysDefGet.Close();
    return false;
  }
}

}  // namespace data
