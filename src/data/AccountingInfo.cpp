// fnGetAccInfo: the dataset's ACCDEF1 row, system accounts, ACCREG settings and version.
#include <utility>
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
  std::string Text(const char* c) { return q_.FieldByName(c).AsString(); }
  int32_t Int(const char* c) { return static_cast<int32_t>(q_.FieldByName(c).AsInteger()); }
  TDateTime Date(const char* c) { return q_.FieldByName(c).AsDateTime(); }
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

}  // namespace

bool TDM::fnGetAccInfo() {
  TACCINF& a = AccInfo;
  try {
    // Ends with a commit in any case, of a transaction already active too: the ACCREG rows
    // written on the way stay, even after a failure.
    ScopedTransaction transaction(IBTransactionDAT, ScopedTransaction::Leave::Committing,
                                  ScopedTransaction::Own::Active);
    IBQACC1.SetSQL("SELECT * FROM ACCDEF1");
    IBQACC1.Open();
    if (IBQACC1.Eof()) {
      throw std::runtime_error(Sjis("基本設定(ACCDEF1)のレコードが見つかりませんでした。"));
    }
    RowReader r(IBQACC1);
    a.GROUPID = r.Int("GROUPID");
    a.ENTTEXT = r.Text("ENTTEXT");
    a.SERIAL = r.Text("SERIAL");
    a.TANTOU = r.Int("TANTOU");
    a.GYOUSHU = r.Int("GYOUSHU");
    a.DATATYPE = r.Int("DATATYPE");
    a.DataTypeName = fnDataTypeName(a.DATATYPE);
    a.CODETYPE = r.Int("CODETYPE");
    a.CodeTypeName = fnCodeTypeName(a.DATATYPE, a.CODETYPE);
    a.SCODE1 = r.Text("SCODE1");
    a.SCODE2 = r.Text("SCODE2");
    a.SKANA = r.Text("SKANA");
    a.SHOUGOU = r.Text("SHOUGOU");
    a.POST = r.Text("POST");
    a.ADD1 = r.Text("ADD1");
    a.ADD2 = r.Text("ADD2");
    a.TEL = r.Text("TEL");
    a.AO_ADD1 = r.Text("AO_ADD1");
    a.AO_ADD2 = r.Text("AO_ADD2");
    a.AO_KANA = r.Text("AO_KANA");
    a.AO_SIMEI = r.Text("AO_SIMEI");
    a.AO_GYOUSHU = r.Text("AO_GYOUSHU");
    a.AO_YAGO = r.Text("AO_YAGO");
    a.AO_KANYU = r.Text("AO_KANYU");
    a.AO_TEL = r.Text("AO_TEL");
    a.AO_SHOKUGYO1 = r.Text("AO_SHOKUGYO1");
    a.AO_SHOKUGYO2 = r.Text("AO_SHOKUGYO2");
    a.MAIL = r.Text("MAIL");
    a.zzKISHU = r.Date("zzKISHU");
    a.zKISHU = r.Date("zKISHU");
    a.NENDO = r.Int("NENDO");
    a.KISHU = r.Date("KISHU");
    a.KIMATU = r.Date("KIMATU");
    a.KAISI = r.Date("KAISI");
    a.SIME = r.Int("SIME");
    a.KAISINO = r.Int("KAISINO");
    a.GENGOU_FLG = r.Int("GENGOU_FLG");
    a.GENGOU_HOSEI = r.Int("GENGOU_HOSEI");
    a.GENGOU_NAME = r.Text("GENGOU_NAME");
    a.YAKUMEI[0] = r.Text("YAKUMEI1");
    a.YAKUMEI[1] = r.Text("YAKUMEI2");
    a.YAKUMEI[2] = r.Text("YAKUMEI3");
    for (int i = 0; i < 5; ++i)
      a.OLD_TAX_RATE[i] = r.Amount("OLD_TAX_RATE" + std::to_string(i + 1));
    for (int i = 0; i < 5; ++i)
      a.NEW_TAX_RATE[i] = r.Amount("NEW_TAX_RATE" + std::to_string(i + 1));
    for (int i = 0; i < 5; ++i) {
      a.CHG_DAYS[i] = r.Date(("CHG_DAYS" + std::to_string(i + 1)).c_str());
    }
    a.KANSA_FIXDATE = r.Date("KANSA_FIXDATE");
    a.KANSA_DATE = r.Date("KANSA_DATE");
    a.CALCU = r.Int("CALCU");
    a.TAXU_HASUU = r.Int("TAXU_HASUU");
    a.TAXH_HASUU = r.Int("TAXH_HASUU");
    a.TAXDEFUH = r.Int("TAXDEFUH");
    a.TAXKANNI = r.Int("TAXKANNI");
    a.TAXJIGYOU = r.Int("TAXJIGYOU");
    a.GENKAPRINT = r.Int("GENKAPRINT");
    a.KANSA_LOCK = r.Int("KANSA_LOCK");
    a.TEGATADICSW = r.Int("TEGATADICSW");
    a.KESSAN_KIKAN = 0;
    r.OptInt("KESSAN_KIKAN", a.KESSAN_KIKAN);
    a.CASHFLOW_KIKAN1 = 0;
    r.OptInt("CASHFLOW_KIKAN1", a.CASHFLOW_KIKAN1);
    a.CASHFLOW_KIKAN2 = 0;
    r.OptInt("CASHFLOW_KIKAN2", a.CASHFLOW_KIKAN2);
    a.CASHFLOWSW = r.Int("CASHFLOWSW");
    a.SDAI_HASUU1 = r.Int("SDAI_HASUU1");
    a.SDAI_HASUU2 = r.Int("SDAI_HASUU2");
    a.SDAI_HASUU3 = 0;
    r.OptInt("SDAI_HASUU3", a.SDAI_HASUU3);
    a.CONVERT = r.Int("CONVERT");
    a.SHOUHYOU = r.Int("SHOUHYOU");
    a.SITEN = r.Int("SITEN");
    a.BUMON = r.Int("BUMON");
    a.DATALOCK = r.Int("DATALOCK");
    a.FUMEI_KCODE = r.Text("FUMEI_KCODE");
    a.GENKA_USE = r.Int("GENKA_USE");
    for (int i = 0; i < 5; ++i) {
      a.GENKA_HWORD[i] = r.Text(("GENKA_HWORD" + std::to_string(i + 1)).c_str());
    }
    a.GENKA_HWORD6.clear();
    r.OptText("GENKA_HWORD6", a.GENKA_HWORD6);
    a.PASWORD = r.Text("PASWORD");
    a.WEB_HOLDER.clear();
    r.OptText("WEB_HOLDER", a.WEB_HOLDER);
    a.TaxDefList = {a.TAXDEFUH, a.TAXDEFUH, a.TAXDEFUH};
    r.OptInt("KURIKOSI1", a.TaxDefList[1]);
    r.OptInt("KURIKOSI2", a.TaxDefList[2]);

    const std::string plus = "PLUSNAME";
    const char* groups[4] = {"5880", "5580", "5680", "5780"};
    for (int i = 0; i < 4; ++i) a.PlusName[i] = fnGetAccTotalName(groups[i], plus);
    a.PlusName5688 = fnGetAccTotalName("5688", plus);
    IBQACC1.Close();

    a.KaisiSlot = core::MonthSlot(a.KAISINO);
    a.EndSlot = core::PeriodSlot(a.SIME, a.KISHU, a.KIMATU, a.KIMATU);
    a.KaisiMonths = core::ClosingMonthsBetween(a.SIME, a.KISHU, a.KAISI);
    a.EndMonths = core::ClosingMonthsBetween(a.SIME, a.KISHU, a.KIMATU);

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

    transaction.Commit();
    return true;
  } catch (...) {
    ReportCaught(Sjis("基本情報の取得に失敗しました。\r"));
    IBQACC1.Close();
    return false;
  }
}

}  // namespace data
