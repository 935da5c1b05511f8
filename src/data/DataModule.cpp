/*
 * Owns the system-definitions connection and the dataset connection, each wired at construction to
 * its own default transaction and queries. Both connect through Prepare, which sets the name,
 * dialect, timeouts, account and transaction parameters from Def and Mode. A failed connect stores
 * the engine's message and a ConnectProblem before any report. ReadsAtOnceOn chooses, per
 * connection, whether batched reads pay off.
 */
#include "data/DataModule.h"

#include "data/AccInfo.h"

#include "core/SystemDef.h"
#include "data/Errors.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace data {

using platform::Sjis;

std::unique_ptr<TDM> DM;

std::string DatabaseNameFor(uint8_t connectMode, const std::string& host, const std::string& folder,
                            const std::string& file) {
  std::string path = platform::JoinPath(folder, file);
  if (connectMode != core::kConnectLocal && host != "127.0.0.1") return host + ":" + path;
  return path;
}

// The references are kept, so these globals must outlive the module.
TDM::TDM() : TDM(AccInfo, core::SystemDef, core::ConnectMode) {}

TDM::TDM(TACCINF& info, const core::TSystemDef& def, const uint8_t& connectMode)
    : Info(info),
      Def(def),
      Mode(connectMode),
      IBTransactionDEF(&IBDatabaseDEF),
      IBTransactionDAT(&IBDatabaseDAT),
      QueryDef(&IBDatabaseDEF, &IBTransactionDEF),
      IBQSysDefGet(&IBDatabaseDEF, &IBTransactionDEF),
      IBQSysDefPut(&IBDatabaseDEF, &IBTransactionDEF),
      IBQACC1(&IBDatabaseDAT, &IBTransactionDAT),
      IBQAccRegGet(&IBDatabaseDAT, &IBTransactionDAT),
      IBQAccRegPut(&IBDatabaseDAT, &IBTransactionDAT) {
  IBDatabaseDEF.DefaultTransaction = &IBTransactionDEF;
  IBDatabaseDAT.DefaultTransaction = &IBTransactionDAT;
  // ReadOnly is usually still false here, but Prepare recomputes the parameters before each open,
  // so setting it before connecting is enough.
  IBTransactionDEF.Params = TransactionParams();
  IBTransactionDAT.Params = IBTransactionDEF.Params;
}

TDM::~TDM() = default;

std::vector<std::string> TDM::TransactionParams() const {
  std::vector<std::string> params = {"read_committed", "rec_version", "nowait"};
  if (ReadOnly) params.push_back("read");
  return params;
}

bool TDM::ReadsAtOnceOn(const TIBDatabase& database) const {
  switch (ReadAtOnce) {
    case Reading::StatementByStatement:
      return false;
    case Reading::AtOnce:
      return true;
    case Reading::AtOnceOverANetwork:
      break;
  }
  // In this mode a local connection is never batched; otherwise a round trip of 1.2 ms qualifies
  // and one of 0.1 ms does not.
  return !database.LocalOnly && database.RoundTrip() >= kRoundTripWorthReadingAtOnce;
}

void TDM::Prepare(TIBDatabase& db, const std::string& host, const std::string& folder,
                  const std::string& file) {
  db.SQLDialect = 3;
  if (db.DefaultTransaction) {
    db.DefaultTransaction->Params = TransactionParams();
  }
  // Cleared first, so that a repeated connect does not pile up duplicate account entries.
  db.Params.clear();
  db.DatabaseName = DatabaseNameFor(Mode, host, folder, file);
  db.LocalOnly = Mode == core::kConnectLocal || host == "127.0.0.1";
  db.ConnectTimeout = Def.ConnectTimeout;
  db.WireTimeout = Def.WireTimeout;
  db.Params.push_back("user_name=" + Def.DbUser);
  db.Params.push_back("password=" + Def.DbPassword);
  db.Params.push_back("lc_ctype=SJIS_0208");
}

bool TDM::fnAccDefConnected(const std::string& hostName, bool showErrors) {
  const std::string host = hostName.empty() ? Def.HostName : hostName;
  // An open system connection is kept, while the dataset connection below is always closed and
  // reopened.
  if (IBDatabaseDEF.Connected()) return true;
  try {
    Prepare(IBDatabaseDEF, host, Def.SysDbDir, kSystemDatabaseFile);
    IBDatabaseDEF.Open();
    return IBDatabaseDEF.Connected();
  } catch (...) {
    LastConnectError = CaughtOnOneLine();
    LastConnectProblem = CaughtConnectProblem();
    // The caller then handles the exception, with the Last fields already set.
    if (!showErrors) throw;
    ReportCaught(Sjis("システムデータベースの接続処理に失敗しました。"));
    return false;
  }
}

bool TDM::fnAccDatConnected(const std::string& hostName, const std::string& dataDir) {
  const std::string host = hostName.empty() ? Def.HostName : hostName;
  const std::string folder = dataDir.empty() ? Def.DataDir : dataDir;
  try {
    IBDatabaseDAT.Close();
    Prepare(IBDatabaseDAT, host, folder, kUserDatabaseFile);
    IBDatabaseDAT.Servers = Servers;
    IBDatabaseDAT.Open();
    return IBDatabaseDAT.Connected();
  } catch (...) {
    LastConnectError = CaughtOnOneLine();
    LastConnectProblem = CaughtConnectProblem();
    ReportCaught(
        Sjis("ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 "
             "または 使用中の可能性がありますので接続パスを確認して下さい。"));
    return false;
  }
}

}  // namespace data
