// The accounting information of the dataset opened last.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace data {

using platform::TCurrency;
using platform::TDateTime;

// ReadAccInfo fills this field by field from the ACCDEF1 row, the lookups and the ACCREG settings.
// A field that no step writes keeps what the dataset read before left in it.
struct TACCINF {
  int32_t GROUPID = 0;
  std::string ENTTEXT;
  std::string SERIAL;
  int32_t TANTOU = 0;
  int32_t GYOUSHU = 0;
  int32_t DATATYPE = 0;
  std::string DataTypeName;
  int32_t CODETYPE = 0;
  std::string CodeTypeName;
  std::string SCODE1, SCODE2, SKANA, SHOUGOU, POST, ADD1, ADD2, TEL, AO_ADD1, AO_ADD2, AO_KANA,
      AO_SIMEI, AO_GYOUSHU, AO_YAGO, AO_KANYU, AO_TEL, AO_SHOKUGYO1, AO_SHOKUGYO2, MAIL;
  // Start dates of the two earlier periods. Zero means ReadAccInfo takes 12 months before the
  // following period's start instead.
  TDateTime zzKISHU = 0, zKISHU = 0;
  int32_t NENDO = 0;
  TDateTime KISHU = 0, KIMATU = 0, KAISI = 0;
  int32_t SIME = 0;
  int32_t KAISINO = 0;
  // Derived from KAISINO, SIME, KISHU, KAISI and KIMATU. The slots are quarter-table rows (EndSlot
  // is -1 outside twelve months), and the months are counted from KISHU's closing month.
  int32_t KaisiSlot = 0, EndSlot = 0, KaisiMonths = 0, EndMonths = 0;
  int32_t GENGOU_FLG = 0, GENGOU_HOSEI = 0;
  std::string GENGOU_NAME;
  std::array<std::string, 3> YAKUMEI;
  std::array<TCurrency, 5> OLD_TAX_RATE{}, NEW_TAX_RATE{};
  std::array<TDateTime, 5> CHG_DAYS{};
  TDateTime KANSA_FIXDATE = 0, KANSA_DATE = 0;
  int32_t CALCU = 0, TAXU_HASUU = 0, TAXH_HASUU = 0, TAXDEFUH = 0, TAXKANNI = 0, TAXJIGYOU = 0,
          GENKAPRINT = 0, KANSA_LOCK = 0, TEGATADICSW = 0;
  int32_t KESSAN_KIKAN = 0, CASHFLOW_KIKAN1 = 0, CASHFLOW_KIKAN2 = 0;
  int32_t CASHFLOWSW = 0, SDAI_HASUU1 = 0, SDAI_HASUU2 = 0, SDAI_HASUU3 = 0;
  int32_t CONVERT = 0, SHOUHYOU = 0, SITEN = 0, BUMON = 0, DATALOCK = 0, GENKA_USE = 0;
  std::array<std::string, 5> GENKA_HWORD;
  std::array<std::string, 4> PlusName;
  std::string PASWORD;
  std::string WEB_HOLDER;
  // Entry 0 is taken from PASWORD and entry 1 from TUSIN_ID row 1.
  std::array<std::string, 6> AccPasswords;
  // Entry 0 is taken from WEB_HOLDER and entry 1 from TUSIN_ID row 1.
  std::array<std::string, 6> AccHolders;
  // Indexed by slot rather than name order. Slots 5 to 7 are filled only for DATATYPE 2, and slots
  // 8 to 11 only for DATATYPE 3 with CODETYPE 1; otherwise they are cleared.
  std::array<std::string, 12> SysKCode;
  std::array<std::string, 12> SysUserCode;
  std::string FUMEI_KCODE;
  std::string FumeiUserCode;
  // Index 0 is the current period and 1 and 2 the two before it. Each earlier start is derived
  // from the next one when ACCDEF1 has none.
  std::array<TDateTime, 3> KishuList{}, KimatuList{}, KaisiList{};
  int32_t KakoMeisai = 0;
  // Taken from ACCREG setting 1; it becomes 0 when that read fails.
  uint8_t GassanKubun = 0;
  int32_t GassanCount = 0;
  uint8_t KamokuDigits = 0, HojoDigits = 0, BumonDigits = 0;
  // The password setting with blanks and full-width spaces trimmed from both ends.
  std::string DataPassword;
  int32_t PrintPeriodUse = 0;
  TDateTime PrintPeriodStart = 0, PrintPeriodEnd = 0;
  std::array<std::string, 3> NoteKCode, NoteUserCode;
  std::array<int32_t, 3> TaxDefList{};
  std::string GENKA_HWORD6;
  std::string PlusName5688;
  int32_t AccVerMajor = 0, AccVerMinor1 = 0, AccVerMinor2 = 0;

  bool operator==(const TACCINF&) const = default;
};

extern TACCINF AccInfo;

}  // namespace data
