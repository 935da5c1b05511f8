// The data module: the system and dataset connections, their transactions and
// query objects, and every database operation of the tool.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/SystemDef.h"
#include "data/ConnectProblem.h"
#include "data/IBDatabase.h"
#include "data/IBQuery.h"
#include "data/RegValue.h"

namespace data {

struct TSystemIniRec {
  int32_t REC = 0;
  int32_t RESERVE1 = 0, RESERVE2 = 0, RESERVE3 = 0, RESERVE4 = 0, RESERVE5 = 0;
  std::string SSTR;
};

inline constexpr const char* kSystemDatabaseFile = "VOSKENDEF.FDB";
inline constexpr const char* kUserDatabaseFile = "VOSKEN.fdb";

// The name handed to the client library: "host:folder\file" on a server (SERVER
// or SBC, unless the host is exactly "127.0.0.1"), otherwise the local "folder\file";
// the separator follows the folder's style.
std::string DatabaseNameFor(uint8_t connectMode, const std::string& host, const std::string& folder,
                            const std::string& file);

struct TACCINF;
class ServersSeen;

class TDM {
 public:
  // The process's data module reads the accounting information into data::AccInfo and
  // connects as core::SystemDef and core::ConnectMode say; a worker's reads into its own record
  // and connects as its own copies say, which nobody changes while it works.
  TDM();
  TDM(TACCINF& info, const core::TSystemDef& def, const uint8_t& connectMode);
  ~TDM();

  // Where fnGetAccInfo puts what it reads.
  TACCINF& Info;
  // The paths, database account and connection mode it connects with.
  const core::TSystemDef& Def;
  const uint8_t& Mode;

  TIBDatabase IBDatabaseDEF;
  TIBTransaction IBTransactionDEF;
  TIBDatabase IBDatabaseDAT;
  TIBTransaction IBTransactionDAT;
  TIBQuery QueryDef;
  TIBQuery IBQSysDefGet;
  TIBQuery IBQSysDefPut;
  TIBQuery IBQACC1;
  // ACCREG's read and insert, prepared once per dataset connection (closing it unprepares
  // them): the accounting information reads a dozen settings through them.
  TIBQuery IBQAccRegGet;
  TIBQuery IBQAccRegPut;

  // Connections.
  bool fnAccDefConnected(const std::string& hostName, bool showErrors);
  bool fnAccDatConnected(const std::string& hostName, const std::string& dataDir);
  // Where the dataset connection notes and looks up servers gone silent, and pools its round
  // trips with the other connections to its server (the check run's, shared by its workers);
  // none outside a run.
  ServersSeen* Servers = nullptr;
  // Why the last connect that failed did (the engine's message on one line, CP932); shown by
  // nobody here, so that batch mode can say it.
  std::string LastConnectError;
  ConnectProblem LastConnectProblem = ConnectProblem::None;
  // Why the last read of a dataset that failed did (fnGetAccInfo, the opening-balance check),
  // on one line, CP932: a database error the read drops is still the operator's reason.
  std::string LastReadError;

  // SYSREG settings store.
  void funcGetSysReg(const std::string& code, const std::string& typeName, int32_t opCode,
                     const std::string& defaultText, TRegValue& value);
  void funcGetSysRegCur(const std::string& code, const std::string& typeName,
                        const std::string& defaultText, TRegValue& value);
  void funcPutSysReg(const std::string& code, const std::string& typeName, int32_t opCode,
                     const TRegValue& value);
  void funcPutSysRegCur(const std::string& code, const std::string& typeName,
                        const TRegValue& value);

  // System definitions.
  bool fnGetSysDef();
  bool GetSysIni(TSystemIniRec& rec);

  // Accounting data information and its lookups.
  bool fnGetAccInfo();
  std::string fnDataTypeName(int32_t dataType);
  std::string fnCodeTypeName(int32_t dataType, int32_t codeType);
  void SetSystemCode(const std::string& name, std::string& kcode, std::string& userCode);
  std::string fnGetUserCode(const std::string& kcode);
  std::string fnGetAccTotalName(const std::string& group, const std::string& column);
  void fnGetTusinId(int32_t rec, int entry);
  bool fnExistence_Table(const std::string& tableName);
  // ACCREG settings store, on the dataset connection.
  void funcGetAccReg(const std::string& group, const std::string& code, const std::string& typeName,
                     const std::string& defaultText, TRegValue& value);

  // The dataset's newest ACCVERSION row into a; zeros without one.
  void ReadDataVersion(TACCINF& a);

  // Reads of several rows or settings in a few statements, each of which falls back to a
  // statement per row where it meets anything unexpected. They save round trips on a network
  // and cost the server more work, so by default they are used only where a round trip takes
  // kRoundTripWorthReadingAtOnce or more (network_bench; a server on loopback answers in about
  // a tenth of a millisecond).
  enum class Reading { StatementByStatement, AtOnceOverANetwork, AtOnce };
  Reading ReadAtOnce = Reading::AtOnceOverANetwork;
  // Nothing is written to any database (--read-only): every transaction is read-only, so the
  // engine itself refuses a write, and settings that are missing (SYSREG, ACCREG, the
  // operator's SYSDEF row) are taken at their defaults in memory. Set before connecting.
  bool ReadOnly = false;
  // The transactions' parameters: read committed, no wait, and read-only when ReadOnly.
  std::vector<std::string> TransactionParams() const;
  static constexpr std::chrono::microseconds kRoundTripWorthReadingAtOnce{1000};
  // Whether reads on that connection, whose transaction has been started, are made at once.
  bool ReadsAtOnceOn(const TIBDatabase& database) const;
  // fnGetAccInfo commits retaining where its reads were made at once, so that the check that
  // follows on the same connection goes on in its transaction without a round trip to start
  // one (the check run's; it ends that transaction).
  bool RetainAfterAccInfo = false;
  // Whether the last fnGetAccInfo read the dataset at once, and the last fnGetSysDef the
  // definitions.
  bool AccInfoReadAtOnce = false;
  bool SysDefReadAtOnce = false;

 private:
  void Prepare(TIBDatabase& db, const std::string& host, const std::string& folder,
               const std::string& file);
};

// The one data module, created by the main window's creation step.
extern std::unique_ptr<TDM> DM;

// ACCREG settings store, on the one data module's dataset connection.
void funcGetAccReg(const std::string& group, const std::string& code, const std::string& typeName,
                   const std::string& defaultText, TRegValue& value);

}  // namespace data
