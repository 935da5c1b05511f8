// fnGetAccInfo: the dataset's ACCDEF1 row, system accounts, ACCREG settings and version.
#include <utility>
#include <variant>
#include <vector>

#include "core/DateHelpers.h"
#include "data/AccInfo.h"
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
  for (size_t i = 0; i < text.size();) {
    size_t n =
        platform::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    chars.emplace_back(i, n);
    i += n;
  }
  auto blank = [&](const std::pair<size_t, size_t>& c) {
    if (c.second == 1) return static_cast<unsigned char>(text[c.first]) <= 32;
    return text.compare(c.first, 2, "\x81\x40") == 0;
  };
  size_t b = 0, e = chars.size();
  while (b < e && blank(chars[b])) ++b;
  while (e > b && blank(chars[e - 1])) --e;
  if (b == e) return {};
  return text.substr(chars[b].first, chars[e - 1].first + chars[e - 1].second - chars[b].first);
}

// Reads the columns of the current row into AccInfo, in the order the columns are listed.
class RowReader {
 public:
  explicit RowReader(TIBQuery& q) : q_(q) {}
  std::string Text(const std::string& c) { return q_.FieldByName(c).AsString(); }
  int32_t Int(const std::string& c) { return static_cast<int32_t>(q_.FieldByName(c).AsInteger()); }
  TDateTime Date(const std::string& c) { return q_.FieldByName(c).AsDateTime(); }
  TCurrency Amount(const std::string& c) { return q_.FieldByName(c).AsCurrency(); }
  // Optional columns leave the field as it was set before.
  void OptInt(const char* c, int32_t& field) {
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
        a.** number = 0;
        r.OptInt(c.name, a.**number);
      } else {
        a.** number = r.Int(c.name);
      }
    } else {
      a.*std::get<TDateTime TACCINF::*>(c.field) = r.Date(c.name);
    }
  }
}

using A = TACCINF;

const Column kIdentity[] = {
    {"GROUPID", &A::GROUPID}, {"ENTTEXT", &A::ENTTEXT}, {"SERIAL", &A::SERIAL},
    {"TANTOU", &A::TANTOU},   {"GYOUSHU", &A::GYOUSHU}, {"DATATYPE", &A::DATATYPE},
};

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

const Column kPasswords[] = {
    {"GENKA_HWORD6", &A::GENKA_HWORD6, true},
    {"PASWORD", &A::PASWORD},
    {"WEB_HOLDER", &A::WEB_HOLDER, true},
};

std::string Numbered(const char* column, int i) {
  return column + std::to_string(i + 1);
}

}  // namespace

// The ACCDEF1 row, in the order of its columns, and the totals' names.
void TDM::ReadBasicSettings(TACCINF& a) {
  IBQACC1.SetSQL("SELECT * FROM ACCDEF1");
  IBQACC1.Open();
  if (IBQACC1.Eof()) {
    throw std::runtime_error(Sjis("基本設定(ACCDEF1)のレコードが見つかりませんでした。"));
  }
  RowReader r(IBQACC1);
  ReadColumns(r, a, kIdentity);
  a.DataTypeName = fnDataTypeName(a.DATATYPE);
  a.CODETYPE = r.Int("CODETYPE");
  a.CodeTypeName = fnCodeTypeName(a.DATATYPE, a.CODETYPE);
  ReadColumns(r, a, kBusiness);
  for (int i = 0; i < 3; ++i) a.YAKUMEI[i] = r.Text(Numbered("YAKUMEI", i));
  for (int i = 0; i < 5; ++i) a.OLD_TAX_RATE[i] = r.Amount(Numbered("OLD_TAX_RATE", i));
  for (int i = 0; i < 5; ++i) a.NEW_TAX_RATE[i] = r.Amount(Numbered("NEW_TAX_RATE", i));
  for (int i = 0; i < 5; ++i) a.CHG_DAYS[i] = r.Date(Numbered("CHG_DAYS", i));
  ReadColumns(r, a, kSettings);
  for (int i = 0; i < 5; ++i) a.GENKA_HWORD[i] = r.Text(Numbered("GENKA_HWORD", i));
  ReadColumns(r, a, kPasswords);
  a.TaxDefList = {a.TAXDEFUH, a.TAXDEFUH, a.TAXDEFUH};
  r.OptInt("KURIKOSI1", a.TaxDefList[1]);
  r.OptInt("KURIKOSI2", a.TaxDefList[2]);

  const std::string plus = "PLUSNAME";
  const char* groups[4] = {"5880", "5580", "5680", "5780"};
  for (int i = 0; i < 4; ++i) a.PlusName[i] = fnGetAccTotalName(groups[i], plus);
  a.PlusName5688 = fnGetAccTotalName("5688", plus);
  IBQACC1.Close();
}

// The codes of the system accounts the dataset's kind uses; the others are cleared.
void TDM::LookUpSystemAccounts(TACCINF& a) {
  auto lookup = [&](int index, const char* name) {
    SetSystemCode(Sjis(name), a.SysKCode[index], a.SysUserCode[index]);
  };
  lookup(0, "現金");
  lookup(1, "仮払消費税");
  lookup(2, "仮受消費税");
  lookup(4, "繰越利益剰余金");
  lookup(3, "諸口");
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
    const char* notes[3] = {"受取手形", "割引手形", "裏書手形"};
    for (int i = 0; i < 3; ++i) SetSystemCode(Sjis(notes[i]), a.NoteKCode[i], a.NoteUserCode[i]);
  }
  if (a.DATATYPE == 2) {
    lookup(5, "事業主貸");
    lookup(6, "事業主借");
    lookup(7, "元入金");
  }
  if (medical) {
    lookup(8, "給料");
    lookup(9, "賞与");
    lookup(10, "賞与引当金繰入額");
    lookup(11, "退職給付費用");
    lookup(4, "前期繰越利益");
  }
}

// The dataset's ACCREG settings (rows missing are written with their defaults).
void TDM::ReadDatasetSettings(TACCINF& a) {
  const std::string basic = Sjis("基本設定");
  const std::string depreciation = Sjis("減価償却設定");
  TRegValue v;
  auto integer = [&](const std::string& group, const char* code) {
    funcGetAccReg(group, Sjis(code), TypeInteger(), "0", v);
    return v.integer;
  };
  a.KakoMeisai = integer(basic, "過去明細取り込み");
  try {
    a.GassanKubun = static_cast<uint8_t>(integer(basic, "合算データ区分"));
  } catch (...) {
    a.GassanKubun = 0;
  }
  a.GassanCount = integer(basic, "合算データ数");
  integer(basic, "一括税抜処理");
  a.KamokuDigits = static_cast<uint8_t>(integer(basic, "科目コード桁数"));
  a.HojoDigits = static_cast<uint8_t>(integer(basic, "補助コード桁数"));
  a.BumonDigits = static_cast<uint8_t>(integer(basic, "部門コード桁数"));
  integer(depreciation, "250%定率法で償却する経過措置");
  integer(depreciation, "200%定率法で償却する経過措置");
  funcGetAccReg(basic, Sjis("データパスワード"), TypeText(), "", v);
  a.DataPassword = TrimBlanksAndFullWidth(v.text);
  a.PrintPeriodUse = integer(basic, "印刷用期間使用区分");
  funcGetAccReg(basic, Sjis("印刷用期間（期首）"), TypeDate(), "0", v);
  a.PrintPeriodStart = v.date;
  funcGetAccReg(basic, Sjis("印刷用期間（期末）"), TypeDate(), "0", v);
  a.PrintPeriodEnd = v.date;
}

// The dataset's newest ACCVERSION row; zeros without one.
void TDM::ReadDataVersion(TACCINF& a) {
  a.AccVerMajor = a.AccVerMinor1 = a.AccVerMinor2 = 0;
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
  try {
    // Ends with a commit in any case, of a transaction already active too: the ACCREG rows
    // written on the way stay, even after a failure.
    ScopedTransaction transaction(IBTransactionDAT, ScopedTransaction::Leave::Committing,
                                  ScopedTransaction::Own::Active);
    ReadBasicSettings(a);

    a.KaisiSlot = core::MonthSlot(a.KAISINO);
    a.EndSlot = core::PeriodSlot(a.SIME, a.KISHU, a.KIMATU, a.KIMATU);
    a.KaisiMonths = core::ClosingMonthsBetween(a.SIME, a.KISHU, a.KAISI);
    a.EndMonths = core::ClosingMonthsBetween(a.SIME, a.KISHU, a.KIMATU);

    LookUpSystemAccounts(a);
    a.FumeiUserCode = fnGetUserCode(a.FUMEI_KCODE);

    a.AccHolders[0] = a.WEB_HOLDER;
    a.AccPasswords[0] = a.PASWORD;
    fnGetTusinId(1, 1);

    a.KishuList[0] = a.KISHU;
    a.KimatuList[0] = a.KIMATU;
    a.KaisiList[0] = a.KAISI;
    a.KishuList[1] = a.zKISHU != 0 ? a.zKISHU : core::AddMonthsClamped(-12, a.KISHU);
    a.KimatuList[1] = a.KISHU - 1;
    a.KaisiList[1] = a.KishuList[1];
    a.KishuList[2] = a.zzKISHU != 0 ? a.zzKISHU : core::AddMonthsClamped(-12, a.KishuList[1]);
    a.KimatuList[2] = a.KishuList[1] - 1;
    a.KaisiList[2] = a.KishuList[2];

    ReadDatasetSettings(a);
    ReadDataVersion(a);

    transaction.Commit();
    return true;
  } catch (...) {
    ReportCaught(Sjis("基本情報の取得に失敗しました。\r"));
    IBQACC1.Close();
    return false;
  }
}

}  // namespace data
