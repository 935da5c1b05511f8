// fnGetAccInfo: the dataset's ACCDEF1 row, system accounts, ACCREG settings and version.
#include <utility>
#include <variant>
#include <vector>

#include "core/DateHelpers.h"
#include "data/AccInfo.h"
#include "data/AccInfoAnswers.h"
#include "data/DataModule.h"
#include "data/Errors.h"
#include "data/ScopedTransaction.h"
#include "platform/Cp932.h"

namespace data {

using platform::Sjis;

namespace {

// Removes characters up to 32 and the full-width space from both ends, repeatedly.
std::string TrimBlanksAndFullWidth(const std::string& text) {
  // Character boundaries first: 0x81 0x40 counts only as a whole character.
  std::vector<std::pair<size_t, size_t>> chars;
  // Splits the text into CP932 characters. A lead byte takes the next byte with it, but a lead
  // byte in the last position stands alone.
  for (size_t i = 0; i < text.size();) {
    size_t n =
        platform::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    chars.emplace_back(i, n);
    i += n;
  }
  // A single byte is blank up to 32, which covers space and control codes. A two-byte character is
  // blank only when it is exactly 0x81 0x40.
  auto blank = [&](const std::pair<size_t, size_t>& c) {
    if (c.second == 1) return static_cast<unsigned char>(text[c.first]) <= 32;
    return text.compare(c.first, 2, "\x81\x40") == 0;
  };
  // b and e index characters, not bytes, so a second byte of 0x40 is never read as half a blank.
  // For example, "\x81\x40AB\x81\x40" trims to "AB".
  size_t b = 0, e = chars.size();
  while (b < e && blank(chars[b])) ++b;
  while (e > b && blank(chars[e - 1])) --e;
  // All blank or empty gives the empty string. This also keeps chars[b] from being read past the
  // end.
  if (b == e) return {};
  // The byte span runs from the start of the first kept character to the end of the last one.
  return text.substr(chars[b].first, chars[e - 1].first + chars[e - 1].second - chars[b].first);
}

// Reads the columns of the current row into AccInfo, in the order the columns are listed.
class RowReader {
 public:
  // Holds only a reference, so the query must stay open on its row while the reader is used.
  explicit RowReader(TIBQuery& q) : q_(q) {}
  std::string Text(const std::string& c) { return q_.FieldByName(c).AsString(); }
  int32_t Int(const std::string& c) { return static_cast<int32_t>(q_.FieldByName(c).AsInteger()); }
  TDateTime Date(const std::string& c) { return q_.FieldByName(c).AsDateTime(); }
  TCurrency Amount(const std::string& c) { return q_.FieldByName(c).AsCurrency(); }
  // Optional columns leave the field as it was set before.
  void OptInt(const char* c, int32_t& field) {
    // FindField gives null for a column the row lacks, and the field then keeps its value.
    if (TIBField* f = q_.FindField(c)) field = static_cast<int32_t>(f->AsInteger());
  }
  void OptText(const char* c, std::string& field) {
    if (TIBField* f = q_.FindField(c)) field = f->AsString();
  }

 private:
  TIBQuery& q_;
};

// A column of ACCDEF1 and the AccInfo field it fills. An optional column that the dataset's
// version lacks leaves the field empty or zero.
struct Column {
  const char* name;
  // The member pointer's type chooses the read: text, integer or date-time.
  std::variant<std::string TACCINF::*, int32_t TACCINF::*, TDateTime TACCINF::*> field;
  bool optional = false;
};

template <size_t N>
void ReadColumns(RowReader& r, TACCINF& a, const Column (&columns)[N]) {
  for (const Column& c : columns) {
    if (auto* text = std::get_if<std::string TACCINF::*>(&c.field)) {
      if (c.optional) {
        (a.**text).clear();
        r.OptText(c.name, a.**text);
      } else {
        a.** text = r.Text(c.name);
      }
    } else if (auto* number = std::get_if<int32_t TACCINF::*>(&c.field)) {
      if (c.optional) {
        // Zeroed first for the same reason, so a missing column gives 0.
        a.** number = 0;
        r.OptInt(c.name, a.**number);
      } else {
        a.** number = r.Int(c.name);
      }
    } else {
      // A date-time column has no optional form: it is read as required whatever the flag says.
      a.*std::get<TDateTime TACCINF::*>(c.field) = r.Date(c.name);
    }
  }
}

using A = TACCINF;

// Read first, because DATATYPE must be set before DataTypeName and CodeTypeName are derived from
// it.
const Column kIdentity[] = {
    {"GROUPID", &A::GROUPID}, {"ENTTEXT", &A::ENTTEXT}, {"SERIAL", &A::SERIAL},
    {"TANTOU", &A::TANTOU},   {"GYOUSHU", &A::GYOUSHU}, {"DATATYPE", &A::DATATYPE},
};

// Includes the period dates and closing day that ReadAccInfo later turns into slots, month counts
// and period lists.
const Column kBusiness[] = {
    {"SCODE1", &A::SCODE1},
    {"SCODE2", &A::SCODE2},
    {"SKANA", &A::SKANA},
    {"SHOUGOU", &A::SHOUGOU},
    {"POST", &A::POST},
    {"ADD1", &A::ADD1},
    {"ADD2", &A::ADD2},
    {"TEL", &A::TEL},
    {"AO_ADD1", &A::AO_ADD1},
    {"AO_ADD2", &A::AO_ADD2},
    {"AO_KANA", &A::AO_KANA},
    {"AO_SIMEI", &A::AO_SIMEI},
    {"AO_GYOUSHU", &A::AO_GYOUSHU},
    {"AO_YAGO", &A::AO_YAGO},
    {"AO_KANYU", &A::AO_KANYU},
    {"AO_TEL", &A::AO_TEL},
    {"AO_SHOKUGYO1", &A::AO_SHOKUGYO1},
    {"AO_SHOKUGYO2", &A::AO_SHOKUGYO2},
    {"MAIL", &A::MAIL},
    {"zzKISHU", &A::zzKISHU},
    {"zKISHU", &A::zKISHU},
    {"NENDO", &A::NENDO},
    {"KISHU", &A::KISHU},
    {"KIMATU", &A::KIMATU},
    {"KAISI", &A::KAISI},
    {"SIME", &A::SIME},
    {"KAISINO", &A::KAISINO},
    {"GENGOU_FLG", &A::GENGOU_FLG},
    {"GENGOU_HOSEI", &A::GENGOU_HOSEI},
    {"GENGOU_NAME", &A::GENGOU_NAME},
};

// Four columns here are optional and become 0 without them. FUMEI_KCODE is the code that UserCode
// resolves, and TAXDEFUH seeds TaxDefList.
const Column kSettings[] = {
    {"KANSA_FIXDATE", &A::KANSA_FIXDATE},
    {"KANSA_DATE", &A::KANSA_DATE},
    {"CALCU", &A::CALCU},
    {"TAXU_HASUU", &A::TAXU_HASUU},
    {"TAXH_HASUU", &A::TAXH_HASUU},
    {"TAXDEFUH", &A::TAXDEFUH},
    {"TAXKANNI", &A::TAXKANNI},
    {"TAXJIGYOU", &A::TAXJIGYOU},
    {"GENKAPRINT", &A::GENKAPRINT},
    {"KANSA_LOCK", &A::KANSA_LOCK},
    {"TEGATADICSW", &A::TEGATADICSW},
    {"KESSAN_KIKAN", &A::KESSAN_KIKAN, true},
    {"CASHFLOW_KIKAN1", &A::CASHFLOW_KIKAN1, true},
    {"CASHFLOW_KIKAN2", &A::CASHFLOW_KIKAN2, true},
    {"CASHFLOWSW", &A::CASHFLOWSW},
    {"SDAI_HASUU1", &A::SDAI_HASUU1},
    {"SDAI_HASUU2", &A::SDAI_HASUU2},
    {"SDAI_HASUU3", &A::SDAI_HASUU3, true},
    {"CONVERT", &A::CONVERT},
    {"SHOUHYOU", &A::SHOUHYOU},
    {"SITEN", &A::SITEN},
    {"BUMON", &A::BUMON},
    {"DATALOCK", &A::DATALOCK},
    {"FUMEI_KCODE", &A::FUMEI_KCODE},
    {"GENKA_USE", &A::GENKA_USE},
};

// PASWORD and WEB_HOLDER later become entry 0 of the passwords and the holders.
const Column kPasswords[] = {
    {"GENKA_HWORD6", &A::GENKA_HWORD6, true},
    {"PASWORD", &A::PASWORD},
    {"WEB_HOLDER", &A::WEB_HOLDER, true},
};

// Turns a 0-based index into a 1-based column suffix: ("YAKUMEI", 0) gives YAKUMEI1.
std::string Numbered(const char* column, int i) {
  return column + std::to_string(i + 1);
}

// The ACCDEF1 row, in the order of its columns, and the totals' names.
void ReadBasicSettings(TDM& dm, TACCINF& a, TIBQuery& row, AccInfoAnswers& answers) {
  RowReader r(row);
  ReadColumns(r, a, kIdentity);
  a.DataTypeName = dm.fnDataTypeName(a.DATATYPE);
  // CODETYPE is read between the tables because its name needs both DATATYPE and CODETYPE.
  a.CODETYPE = r.Int("CODETYPE");
  a.CodeTypeName = dm.fnCodeTypeName(a.DATATYPE, a.CODETYPE);
  ReadColumns(r, a, kBusiness);
  // Numbered columns have fixed counts and are all read as required.
  for (int i = 0; i < 3; ++i) a.YAKUMEI[i] = r.Text(Numbered("YAKUMEI", i));
  for (int i = 0; i < 5; ++i) a.OLD_TAX_RATE[i] = r.Amount(Numbered("OLD_TAX_RATE", i));
  for (int i = 0; i < 5; ++i) a.NEW_TAX_RATE[i] = r.Amount(Numbered("NEW_TAX_RATE", i));
  for (int i = 0; i < 5; ++i) a.CHG_DAYS[i] = r.Date(Numbered("CHG_DAYS", i));
  ReadColumns(r, a, kSettings);
  for (int i = 0; i < 5; ++i) a.GENKA_HWORD[i] = r.Text(Numbered("GENKA_HWORD", i));
  ReadColumns(r, a, kPasswords);
  // Entries 1 and 2 start as TAXDEFUH, which kSettings has just read. They take KURIKOSI1 and
  // KURIKOSI2 only where the row has those columns.
  a.TaxDefList = {a.TAXDEFUH, a.TAXDEFUH, a.TAXDEFUH};
  r.OptInt("KURIKOSI1", a.TaxDefList[1]);
  r.OptInt("KURIKOSI2", a.TaxDefList[2]);

  // The first four groups fill PlusName in list order, and the fifth fills PlusName5688.
  for (int i = 0; i < 4; ++i) a.PlusName[i] = answers.PlusName(kPlusNameGroupList[i]);
  a.PlusName5688 = answers.PlusName(kPlusNameGroupList[4]);
  // Closed only after the last column read. The later steps use the answers, and the statement
  // path reuses IBQACC1 for the version.
  row.Close();
}

// The codes of the system accounts the dataset's kind uses; the others are cleared.
void LookUpSystemAccounts(TACCINF& a, AccInfoAnswers& answers) {
  const char* const* names = kSystemAccountNameList;
  // index is the slot in SysKCode and SysUserCode, and name is the position in
  // kSystemAccountNameList. The two differ from slot 3 onward.
  auto lookup = [&](int index, int name) {
    answers.SystemCode(Sjis(names[name]), a.SysKCode[index], a.SysUserCode[index]);
  };
  lookup(0, 0);  // 現金
  lookup(1, 1);  // 仮払消費税
  lookup(2, 2);  // 仮受消費税
  // Slots 3 and 4 take names 4 and 3, in swapped order.
  lookup(4, 3);  // 繰越利益剰余金
  lookup(3, 4);  // 諸口
  // Each kind's slots are cleared before the kind-specific lookups, so no codes remain from a
  // dataset of another kind.
  if (a.DATATYPE != 1) {
    for (int i = 0; i < 3; ++i) a.NoteKCode[i].clear(), a.NoteUserCode[i].clear();
  }
  if (a.DATATYPE != 2) {
    for (int i = 5; i <= 7; ++i) a.SysKCode[i].clear(), a.SysUserCode[i].clear();
  }
  const bool medical = a.DATATYPE == 3 && a.CODETYPE == 1;
  if (!medical) {
    for (int i = 8; i <= 11; ++i) a.SysKCode[i].clear(), a.SysUserCode[i].clear();
  }
  if (a.DATATYPE == 1) {
    // 受取手形, 割引手形, 裏書手形
    for (int i = 0; i < 3; ++i) {
      answers.SystemCode(Sjis(names[5 + i]), a.NoteKCode[i], a.NoteUserCode[i]);
    }
  }
  if (a.DATATYPE == 2) {
    // Adding 3 maps slots 5 to 7 onto names 8 to 10.
    for (int i = 5; i <= 7; ++i) lookup(i, 3 + i);  // 事業主貸, 事業主借, 元入金
  }
  if (medical) {
    // Adding 3 maps slots 8 to 11 onto names 11 to 14.
    for (int i = 8; i <= 11; ++i) lookup(i, 3 + i);  // 給料, 賞与, 賞与引当金繰入額, 退職給付費用
    // Overwrites slot 4, which the common lookups filled from name 3.
    lookup(4, 15);                                   // 前期繰越利益
  }
}

// The dataset's ACCREG settings (rows missing are written with their defaults).
void ReadDatasetSettings(TACCINF& a, AccInfoAnswers& answers) {
  TRegValue v[kDatasetSettings];
  for (int i = 0; i < kDatasetSettings; ++i) {
    const DatasetSetting& s = kDatasetSettingList[i];
    auto read = [&] {
      // Group and code are passed in CP932, the form the prefetched keys are compared in.
      answers.Setting(Sjis(s.group), Sjis(s.code), s.type(), s.defaultText, v[i]);
    };
    // Only setting 1 is guarded. A failure in any other read propagates and fails the whole read.
    if (i != 1) {
      read();
      continue;
    }
    // 合算データ区分: any failure of this one read gives 0.
    try {
      read();
    } catch (const AnswerUnknown&) {
      // Rethrown so that the prefetched reading falls back to the statement reading instead of
      // taking 0.
      throw;
    } catch (...) {
      v[i].integer = 0;
    }
  }
  // Settings 3, 7 and 8 are read, and written with defaults when missing, but not stored.
  a.KakoMeisai = v[0].integer;
  a.GassanKubun = static_cast<uint8_t>(v[1].integer);
  a.GassanCount = v[2].integer;
  // The digit counts are narrowed to 8 bits.
  a.KamokuDigits = static_cast<uint8_t>(v[4].integer);
  a.HojoDigits = static_cast<uint8_t>(v[5].integer);
  a.BumonDigits = static_cast<uint8_t>(v[6].integer);
  a.DataPassword = TrimBlanksAndFullWidth(v[9].text);
  a.PrintPeriodUse = v[10].integer;
  a.PrintPeriodStart = v[11].date;
  a.PrintPeriodEnd = v[12].date;
}

// Each lookup a statement of its own, on the dataset as it is at that moment.
class StatementAnswers : public AccInfoAnswers {
 public:
  // Forwards each question to the data module's own lookup. It therefore answers any name, group
  // or code, where the prefetched answers know only the listed ones.
  explicit StatementAnswers(TDM& dm) : dm_(dm) {}
  std::string PlusName(const std::string& group) override {
    return dm_.fnGetAccTotalName(group, "PLUSNAME");
  }
  void SystemCode(const std::string& name, std::string& kcode, std::string& userCode) override {
    dm_.SetSystemCode(name, kcode, userCode);
  }
  std::string UserCode(const std::string& kcode) override { return dm_.fnGetUserCode(kcode); }
  // The TACCINF argument is not used; entry 1 is left to fnGetTusinId.
  void TusinId(TACCINF&) override { dm_.fnGetTusinId(1, 1); }
  void Setting(const std::string& group, const std::string& code, const std::string& typeName,
               const std::string& defaultText, TRegValue& value) override {
    dm_.funcGetAccReg(group, code, typeName, defaultText, value);
  }
  void Version(TACCINF& a) override { dm_.ReadDataVersion(a); }

 private:
  TDM& dm_;
};

}  // namespace

// The order is fixed. ReadDatasetSettings takes results by index (1 guarded, 9 the password, 11
// and 12 dates), and the lookup block binds the settings as SG1/SC1 onward in the same order.
const DatasetSetting kDatasetSettingList[kDatasetSettings] = {
    {"基本設定", "過去明細取り込み", TypeInteger, "0"},
    {"基本設定", "合算データ区分", TypeInteger, "0"},
    {"基本設定", "合算データ数", TypeInteger, "0"},
    {"基本設定", "一括税抜処理", TypeInteger, "0"},
    {"基本設定", "科目コード桁数", TypeInteger, "0"},
    {"基本設定", "補助コード桁数", TypeInteger, "0"},
    {"基本設定", "部門コード桁数", TypeInteger, "0"},
    {"減価償却設定", "250%定率法で償却する経過措置", TypeInteger, "0"},
    {"減価償却設定", "200%定率法で償却する経過措置", TypeInteger, "0"},
    {"基本設定", "データパスワード", TypeText, ""},
    {"基本設定", "印刷用期間使用区分", TypeInteger, "0"},
    {"基本設定", "印刷用期間（期首）", TypeDate, "0"},
    {"基本設定", "印刷用期間（期末）", TypeDate, "0"},
};

// Positions matter: LookUpSystemAccounts addresses names by index, and the lookup block binds them
// as N1 to N16.
const char* const kSystemAccountNameList[kSystemAccountNames] = {
    "現金",     "仮払消費税",       "仮受消費税",   "繰越利益剰余金", "諸口",   "受取手形",
    "割引手形", "裏書手形",         "事業主貸",     "事業主借",       "元入金", "給料",
    "賞与",     "賞与引当金繰入額", "退職給付費用", "前期繰越利益",
};

// ACCTOTALNAME group keys. The last one fills PlusName5688 and the rest fill PlusName in order.
const char* const kPlusNameGroupList[kPlusNameGroups] = {"5880", "5580", "5680", "5780", "5688"};

void ReadAccInfo(TDM& dm, TACCINF& a, TIBQuery& accdef1, AccInfoAnswers& answers) {
  // The ACCDEF1 columns come first, because the slots, system accounts and period lists are
  // derived from them.
  ReadBasicSettings(dm, a, accdef1, answers);

  // KAISINO 4 gives row 4 (0-based), one past the first subtotal row.
  a.KaisiSlot = core::MonthSlot(a.KAISINO);
  // KIMATU is passed twice, so the slot is that of KIMATU's closing month. KISHU 2024-04-01,
  // KIMATU 2025-03-31 and closing day 99 give g = 11 and row 15.
  a.EndSlot = core::PeriodSlot(a.SIME, a.KISHU, a.KIMATU, a.KIMATU);
  a.KaisiMonths = core::ClosingMonthsBetween(a.SIME, a.KISHU, a.KAISI);
  a.EndMonths = core::ClosingMonthsBetween(a.SIME, a.KISHU, a.KIMATU);

  LookUpSystemAccounts(a, answers);
  // In the prefetched answers, an all-blank FUMEI_KCODE gives an empty code without any lookup.
  a.FumeiUserCode = answers.UserCode(a.FUMEI_KCODE);

  // Entry 0 comes from ACCDEF1 before TusinId sets entry 1.
  a.AccHolders[0] = a.WEB_HOLDER;
  a.AccPasswords[0] = a.PASWORD;
  answers.TusinId(a);

  a.KishuList[0] = a.KISHU;
  a.KimatuList[0] = a.KIMATU;
  a.KaisiList[0] = a.KAISI;
  // Without a stored start, the previous period starts 12 months earlier: KISHU 2024-04-01 gives
  // 2023-04-01.
  a.KishuList[1] = a.zKISHU != 0 ? a.zKISHU : core::AddMonthsClamped(-12, a.KISHU);
  a.KimatuList[1] = a.KISHU - 1;
  a.KaisiList[1] = a.KishuList[1];
  // Derived from KishuList[1], so that entry must be set first.
  a.KishuList[2] = a.zzKISHU != 0 ? a.zzKISHU : core::AddMonthsClamped(-12, a.KishuList[1]);
  a.KimatuList[2] = a.KishuList[1] - 1;
  a.KaisiList[2] = a.KishuList[2];

  // Settings come after the dates. Here the prefetched answers record the missing settings that
  // their caller writes afterwards.
  ReadDatasetSettings(a, answers);
  answers.Version(a);
}

// The dataset's newest ACCVERSION row; zeros without one.
void TDM::ReadDataVersion(TACCINF& a) {
  // Zeros first, so an empty ACCVERSION leaves 0.0.0. Only the first row of the descending order
  // is read.
  a.AccVerMajor = a.AccVerMinor1 = a.AccVerMinor2 = 0;
  // IBQACC1 is shared. On the statement path it held ACCDEF1, which ReadBasicSettings has already
  // closed by this point.
  IBQACC1.SQLClear();
  IBQACC1.SQLAdd("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
  IBQACC1.SQLAdd("ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
  IBQACC1.Open();
  if (!IBQACC1.Eof()) {
    a.AccVerMajor = static_cast<int32_t>(IBQACC1.FieldByName("MAJOR").AsInteger());
    a.AccVerMinor1 = static_cast<int32_t>(IBQACC1.FieldByName("MINOR1").AsInteger());
    a.AccVerMinor2 = static_cast<int32_t>(IBQACC1.FieldByName("MINOR2").AsInteger());
  }
  IBQACC1.Close();
}

bool TDM::fnGetAccInfo() {
  TACCINF& a = Info;
  LastReadError.clear();
  try {
    // Ends with a commit in any case, of a transaction already active too: the ACCREG rows
    // written on the way stay, even after a failure.
    ScopedTransaction transaction(IBTransactionDAT, ScopedTransaction::Leave::Committing,
                                  ScopedTransaction::Own::Active);
    // The prefetched path runs only where the database allows it. On failure it leaves a
    // untouched, so the statement path starts from the same state.
    AccInfoReadAtOnce = ReadsAtOnceOn(IBDatabaseDAT) && ReadAccInfoAtOnce(*this, a);
    if (!AccInfoReadAtOnce) {
      IBQACC1.SetSQL("SELECT * FROM ACCDEF1");
      IBQACC1.Open();
      if (IBQACC1.Eof()) {
        // Caught below, which reports it and returns false.
        throw std::runtime_error(Sjis("基本設定(ACCDEF1)のレコードが見つかりませんでした。"));
      }
      StatementAnswers answers(*this);
      ReadAccInfo(*this, a, IBQACC1, answers);
    }
    // The transaction's context is retained only after the prefetched path and only when
    // RetainAfterAccInfo is set; otherwise a full commit is made.
    if (RetainAfterAccInfo && AccInfoReadAtOnce) {
      transaction.CommitRetaining();
    } else {
      transaction.Commit();
    }
    return true;
  } catch (...) {
    // LastReadError was cleared at the start, so it holds text only after a failure.
    LastReadError = CaughtOnOneLine();
    ReportCaught(Sjis("基本情報の取得に失敗しました。\r"));
    // Closes IBQACC1 in case the failure left it open on ACCDEF1 or ACCVERSION.
    IBQACC1.Close();
    return false;
  }
}

}  // namespace data
