#include "app/OpeningBalanceCheck.h"

#include "app/Form1.h"
#include "data/DataModule.h"
#include "data/Errors.h"
#include "data/ScopedTransaction.h"
#include "platform/Cp932.h"

namespace app {

using platform::Sjis;

AccountBalanceReader::AccountBalanceReader()
    : query_(&data::DM->IBDatabaseDAT, &data::DM->IBTransactionDAT) {
  query_.SQLAdd("SELECT KAISIZAN, KISHU_KOMI,KISHU_NUKI FROM KAMOKU_SZ ");
  query_.SQLAdd("WHERE (SCODE=:SCODE) AND (KCODE=:KCODE) AND (HCODE=:HCODE) AND (BCODE=:BCODE)");
}

AccountBalance AccountBalanceReader::ReadAccountBalance(const std::string& SCODE,
                                                        const std::string& KCODE,
                                                        const std::string& HCODE,
                                                        const std::string& BCODE) {
  query_.ParamByName("SCODE").SetAsString(SCODE);
  query_.ParamByName("KCODE").SetAsString(KCODE);
  query_.ParamByName("HCODE").SetAsString(HCODE);
  query_.ParamByName("BCODE").SetAsString(BCODE);
  query_.Open();
  AccountBalance b;
  if (!query_.Eof()) {
    b.KAISIZAN = query_.FieldByName("KAISIZAN").AsCurrency();
    b.KISHU_KOMI = query_.FieldByName("KISHU_KOMI").AsCurrency();
    b.KISHU_NUKI = query_.FieldByName("KISHU_NUKI").AsCurrency();
  }
  query_.Close();
  return b;
}

bool CarriesOpeningBalance(const AccountBalance& b) {
  return b.KAISIZAN.units != 0 || b.KISHU_KOMI.units != 0 || b.KISHU_NUKI.units != 0;
}

std::optional<std::string> TForm1::CheckOpeningBalances() {
  AccountList->clear();
  TStringList lines;
  data::TIBTransaction& tr = data::DM->IBTransactionDAT;
  data::TIBQuery accounts(&data::DM->IBDatabaseDAT, &tr);
  try {
    AccountBalanceReader balances;
    data::ScopedTransaction transaction(tr, data::ScopedTransaction::Leave::RollingBack,
                                        data::ScopedTransaction::Own::Active);
    accounts.SetSQL(
        "SELECT SZ.SCODE,SZ.KCODE,SZ.BCODE,KM.USERCODE, KM.KNAME FROM KAMOKU_SZ SZ INNER JOIN "
        "KAMOKUMST KM ON ( KM.KCODE = SZ.KCODE ) WHERE SZ.HCODE<>' ' GROUP BY "
        "SZ.SCODE,SZ.KCODE,SZ.BCODE,KM.USERCODE, KM.KNAME");
    for (accounts.Open(); !accounts.Eof(); accounts.Next()) {
      const std::string scode = accounts.FieldByName("SCODE").AsString();
      const std::string kcode = accounts.FieldByName("KCODE").AsString();
      const std::string bcode = accounts.FieldByName("BCODE").AsString();
      const std::string user = accounts.FieldByName("USERCODE").AsString();
      const std::string name = accounts.FieldByName("KNAME").AsString();
      if (CarriesOpeningBalance(balances.ReadAccountBalance(scode, kcode, " ", bcode))) {
        lines.push_back("     [" + user + "] " + name);
        AccountList->push_back("2;" + user + ";" + name);
      }
    }
    accounts.Close();
    transaction.Commit();
  } catch (const data::EIBError& e) {
    accounts.Close();
    data::fnShowIBError(e, Sjis("残高チェック"));
    return std::nullopt;
  } catch (const std::exception& e) {
    accounts.Close();
    data::fnShowError(Sjis("残高チェック"), e.what());
    return std::nullopt;
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace app
