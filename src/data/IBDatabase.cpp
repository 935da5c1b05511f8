/*
 * Wraps the Firebird client library's attachments and transactions. Open turns Params into a
 * parameter block and attaches. When Servers is set, it asks that shared ServersSeen whether the
 * server is already silent, whether to retry, and where to count the connection. A database and
 * its transactions and queries register in each other's sets, so whichever is destroyed first
 * detaches the others. Transaction starts also measure the round trip that RoundTrip reports. Each
 * call that reaches the server is made inside a WireCall or AttachCall scope.
 */
#include "data/IBDatabase.h"

#include <ibase.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "data/IBError.h"
#include "data/IBQuery.h"
#include "data/ServersSeen.h"
#include "data/WireWatch.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"

namespace data {
namespace {

// The header stores handles as uint32_t, so Handle() can be passed where the library writes an
// isc_db_handle.
static_assert(sizeof(isc_db_handle) == sizeof(uint32_t));

void Check(const ISC_STATUS* status) {
  if (StatusFailed(status)) RaiseStatus(status);
}

// The length is one byte, so values over 255 bytes cannot be encoded; BuildDpb rejects them first.
void AddDpbString(std::string& dpb, char tag, const std::string& value) {
  dpb += tag;
  dpb += static_cast<char>(value.size());
  dpb += value;
}

// "user_name=abc" becomes the tag, length 3, then "abc"; an entry without '=' gets an empty value.
// Too long a value throws EIBClientError before its key is checked, and an unknown key throws
// EClientMisuse.
std::string BuildDpb(const std::vector<std::string>& params, int dialect, bool localOnly,
                     int connectTimeout) {
  std::string dpb(1, isc_dpb_version1);
  for (const std::string& p : params) {
    size_t eq = p.find('=');
    std::string key = p.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : p.substr(eq + 1);
    if (value.size() > 255) throw EIBClientError("connection parameter too long: " + key);
    if (key == "user_name") {
      AddDpbString(dpb, isc_dpb_user_name, value);
    } else if (key == "password") {
      AddDpbString(dpb, isc_dpb_password, value);
    } else if (key == "lc_ctype") {
      AddDpbString(dpb, isc_dpb_lc_ctype, value);
    } else if (key == "sql_role_name") {
      AddDpbString(dpb, isc_dpb_sql_role_name, value);
    } else {
      throw EClientMisuse("unknown connection parameter: " + key);
    }
  }
  dpb += static_cast<char>(isc_dpb_sql_dialect);
  dpb += static_cast<char>(1);
  dpb += static_cast<char>(dialect);
  // Restricts the attachment to the engine provider, so a local name is never retried through a
  // server.
  if (localOnly) AddDpbString(dpb, isc_dpb_config, "Providers=Engine12");
  if (connectTimeout > 0) {
    dpb += static_cast<char>(isc_dpb_connect_timeout);
    dpb += static_cast<char>(4);
    // Four bytes, low byte first: 30 seconds becomes 1E 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) dpb += static_cast<char>(connectTimeout >> shift);
  }
  // The name is the file system's (UTF-8): the connection's character set must not recode it.
  dpb += static_cast<char>(isc_dpb_utf8_filename);
  // A tag of length zero: it carries no value.
  dpb += static_cast<char>(0);
  return dpb;
}

// The client library reads file names through the process's character type, once, at its
// first call: a "C" locale cannot carry a Japanese folder name to the file system.
void UseUtf8FileNames() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Changes LC_CTYPE for the whole process, and only when the current code set is not already
    // UTF-8; call_once keeps concurrent first opens from racing.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  });
}

// One byte per keyword in the given order; no Params give the version byte alone.
std::string BuildTpb(const std::vector<std::string>& params) {
  std::string tpb(1, isc_tpb_version3);
  for (const std::string& p : params) {
    if (p == "read_committed") {
      tpb += static_cast<char>(isc_tpb_read_committed);
    } else if (p == "rec_version") {
      tpb += static_cast<char>(isc_tpb_rec_version);
    } else if (p == "no_rec_version") {
      tpb += static_cast<char>(isc_tpb_no_rec_version);
    } else if (p == "nowait") {
      tpb += static_cast<char>(isc_tpb_nowait);
    } else if (p == "wait") {
      tpb += static_cast<char>(isc_tpb_wait);
    } else if (p == "concurrency") {
      tpb += static_cast<char>(isc_tpb_concurrency);
    } else if (p == "consistency") {
      tpb += static_cast<char>(isc_tpb_consistency);
    } else if (p == "read") {
      tpb += static_cast<char>(isc_tpb_read);
    } else if (p == "write") {
      tpb += static_cast<char>(isc_tpb_write);
    } else {
      throw EClientMisuse("unknown transaction parameter: " + p);
    }
  }
  return tpb;
}

// The client library follows a loop of symbolic links until it crashes: such a name is
// refused here as the engine refuses a file it cannot open.
void RefuseUnresolvable(const std::string& name) {
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved) {
    std::free(resolved);
    return;
  }
  const int why = errno;
  // Only a symbolic-link loop or an over-long name is refused; a missing file or any other error
  // is left for the attachment to report.
  if (why == ELOOP || why == ENAMETOOLONG) {
    EIBError error("I/O error during \"open\" operation for file \"" + platform::FromOsPath(name) +
                       "\"\r\nError while trying to open file\r\n" +
                       // The C library's text is UTF-8 (and Japanese in a Japanese run).
                       platform::Utf8ToCp932(std::strerror(why)),
                   -902, isc_io_error);
    error.OsError = why;
    throw error;
  }
}

}  // namespace

TIBDatabase::~TIBDatabase() {
  try {
    Close();
  } catch (...) {
  }
  // Both loops go over copies, so the sets may change during the calls; transactions forget this
  // database so their destructors do not touch its freed set.
  for (TIBTransaction* t : std::set<TIBTransaction*>(transactions_)) t->database_ = nullptr;
  for (TIBQuery* q : std::set<TIBQuery*>(queries_)) q->DatabaseGone();
}

void TIBDatabase::Open() {
  if (Connected()) return;
  // Built first, so a bad parameter throws before any attachment is tried.
  std::string dpb = BuildDpb(Params, SQLDialect, LocalOnly, ConnectTimeout);
  UseUtf8FileNames();
  const std::string name = platform::OsPath(DatabaseName);
  if (LocalOnly) RefuseUnresolvable(name);
  server_ = LocalOnly ? std::string() : ServerOf(DatabaseName);
  const std::string server = Servers ? server_ : std::string();
  // Loops only while ServersSeen::Failed asks for another try; without a turn, retry stays No and
  // the first failure is thrown.
  for (ServersSeen::Retry retry = ServersSeen::Retry::No;;) {
    // Not another wait on a server that timed out already in this run.
    if (!server.empty()) {
      if (std::optional<EIBError> silent = Servers->SilentWith(server)) throw *silent;
    }
    std::optional<ServersSeen::AttachTurn> turn;
    if (!server.empty()) turn = Servers->BeginAttach(server, retry);
    const auto start = std::chrono::steady_clock::now();
    ISC_STATUS_ARRAY status;
    // The connection gets ConnectTimeout, every exchange after it WireTimeout.
    AttachCall attach(LocalOnly || WireTimeout <= 0 ? 0
                                                    : std::max(ConnectTimeout, 0) + WireTimeout);
    isc_attach_database(status, 0, name.c_str(), &handle_, static_cast<short>(dpb.size()),
                        dpb.data());
    if (!StatusFailed(status)) {
      if (turn) {
        Servers->Attached(*turn);
        // Remembered, so Close reports to the same ServersSeen that counted the attachment.
        counted_ = Servers;
      }
      return;
    }
    // A failed attachment must leave Connected() false.
    handle_ = 0;
    try {
      // Raised here to be classified below; the bare throw rethrows the same object, so TimedOut
      // set on it reaches the caller.
      RaiseStatus(status);
    } catch (EIBError& error) {
      // A network failure that took the whole time-out is a server gone silent; one that came
      // sooner (refused, reset, unknown host) is not.
      const auto waited = std::chrono::steady_clock::now() - start;
      const bool network = CategoryOf(error) == ErrorCategory::ConnectionLost;
      // 900 ms per second is 90% of the time-out: with 10 seconds, a network failure after 9
      // seconds or more counts as timed out, and a refusal after 2 seconds does not.
      const bool timedOut = ConnectTimeout > 0 && network &&
                            waited >= std::chrono::milliseconds(ConnectTimeout * 900);
      const bool silent = timedOut || attach.CutOff();
      error.TimedOut = silent;
      if (!server.empty() && silent) Servers->NoteSilent(server, error);
      // Only a quick network failure is reported as one that may be worth retrying.
      if (turn) retry = Servers->Failed(*turn, network && !silent);
      if (retry == ServersSeen::Retry::No) throw;
    }
  }
}

std::chrono::microseconds TIBDatabase::RoundTrip() const {
  // Without Servers, or before this connection has measured one, its own value (possibly zero) is
  // returned.
  if (!Servers || roundTrip_.count() == 0) return roundTrip_;
  return std::min(roundTrip_, Servers->ShortestRoundTrip(server_));
}

void TIBDatabase::NoteWireTimeout() {
  if (!Servers || server_.empty()) return;
  // Stored as the server's silence, so later Opens of the same server throw this error at once
  // through SilentWith.
  EIBError silent("Unable to complete network request to host \"" + server_ +
                      "\".\r\nThe server did not answer within " + std::to_string(WireTimeout) +
                      " s",
                  -902, isc_network_error);
  silent.TimedOut = true;
  Servers->NoteSilent(server_, silent);
}

void TIBDatabase::Close() {
  if (!Connected()) return;
  // Active transactions are rolled back before the detach, and a database error while rolling one
  // back is dropped.
  for (TIBTransaction* t : transactions_) {
    if (t->InTransaction()) {
      try {
        t->Rollback();
      } catch (const EIBError&) {
        t->handle_ = 0;
      }
    }
  }
  for (TIBQuery* q : queries_) q->Unprepare();
  ISC_STATUS_ARRAY status;
  {
    WireCall call(this);
    // The detach's status is not checked.
    isc_detach_database(status, &handle_);
  }
  handle_ = 0;  // a lost connection is closed all the same
  roundTrip_ = std::chrono::microseconds(0);
  if (counted_) counted_->Closed(server_);
  counted_ = nullptr;
}

void TIBDatabase::CreateDatabase(const std::string& name, const std::string& user,
                                 const std::string& password, const std::string& charset) {
  UseUtf8FileNames();
  std::string sql = "CREATE DATABASE '" + platform::OsPath(name) + "' USER '" + user +
                    "' PASSWORD '" + password + "' PAGE_SIZE 8192 DEFAULT CHARACTER SET " + charset;
  ISC_STATUS_ARRAY status;
  // Both handles start at zero: executing CREATE DATABASE attaches db to the new file, which the
  // detach below releases.
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  isc_dsql_execute_immediate(status, &db, &tr, 0, sql.c_str(), 3, nullptr);
  Check(status);
  isc_detach_database(status, &db);
  Check(status);
}

TIBTransaction::TIBTransaction(TIBDatabase* database) {
  SetDefaultDatabase(database);
}

TIBTransaction::~TIBTransaction() {
  try {
    if (InTransaction()) Rollback();
  } catch (...) {
  }
  for (TIBQuery* q : std::set<TIBQuery*>(openQueries_)) q->TransactionGone();
  if (database_) database_->transactions_.erase(this);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* database) {
  // Moves this transaction's registration; nullptr just unregisters it.
  if (database_) database_->transactions_.erase(this);
  database_ = database;
  if (database_) database_->transactions_.insert(this);
}

void TIBTransaction::StartTransaction() {
  if (InTransaction()) throw EClientMisuse("transaction is already active");
  // Calling twice is misuse; a closed database is a client error.
  if (!database_ || !database_->Connected()) throw EIBClientError("database not open");
  std::string tpb = BuildTpb(Params);
  ISC_STATUS_ARRAY status;
  const auto start = std::chrono::steady_clock::now();
  {
    WireCall call(database_);
    isc_start_transaction(status, &handle_, 1, database_->Handle(),
                          static_cast<unsigned short>(tpb.size()), tpb.data());
  }
  if (StatusFailed(status)) {
    handle_ = 0;
    RaiseStatus(status);
  }
  // Only server connections are timed. A measured 0 µs is stored as 1, since zero means none yet:
  // 800 µs then 500 µs keeps 500, and a later 900 µs is ignored.
  if (!database_->LocalOnly) {
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::chrono::microseconds& shortest = database_->roundTrip_;
    if (shortest.count() == 0 || took < shortest)
      shortest = std::max(took, std::chrono::microseconds(1));
    // Every measurement goes to Servers, not only a new shortest.
    if (database_->Servers) database_->Servers->NoteRoundTrip(database_->server_, took);
  }
}

void TIBTransaction::CloseCursors() {
  // Closed over a copy, and the set is emptied afterwards whatever the queries did to it.
  for (TIBQuery* q : std::set<TIBQuery*>(openQueries_)) q->Close();
  openQueries_.clear();
}

void TIBTransaction::Commit() {
  if (!InTransaction()) throw EClientMisuse("transaction is not active");
  CloseCursors();
  ISC_STATUS_ARRAY status;
  {
    WireCall call(database_);
    isc_commit_transaction(status, &handle_);
  }
  Check(status);
  // Cleared only on success: after a failed commit the transaction is still active and may be
  // rolled back.
  handle_ = 0;
}

void TIBTransaction::CommitRetaining() {
  if (!InTransaction()) throw EClientMisuse("transaction is not active");
  CloseCursors();
  ISC_STATUS_ARRAY status;
  {
    WireCall call(database_);
    isc_commit_retaining(status, &handle_);
  }
  // The handle is kept, since the transaction goes on.
  Check(status);
}

void TIBTransaction::Rollback() {
  if (!InTransaction()) throw EClientMisuse("transaction is not active");
  CloseCursors();
  ISC_STATUS_ARRAY status;
  {
    WireCall call(database_);
    isc_rollback_transaction(status, &handle_);
  }
  handle_ = 0;  // the engine ends the transaction even when it reports a failure
  Check(status);
}

void EndQuietly(TIBTransaction& transaction, bool commit) {
  if (!transaction.InTransaction()) return;
  try {
    // Only database errors are dropped; the active check above rules out EClientMisuse.
    commit ? transaction.Commit() : transaction.Rollback();
  } catch (const EIBError&) {
  }
}

}  // namespace data
