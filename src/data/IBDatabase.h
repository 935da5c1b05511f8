// Connections and transactions of the client layer over the Firebird client library.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace data {

class TIBTransaction;
class TIBQuery;
class ServersSeen;
struct WireSlot;

class TIBDatabase {
 public:
  TIBDatabase() = default;
  ~TIBDatabase();
  TIBDatabase(const TIBDatabase&) = delete;
  TIBDatabase& operator=(const TIBDatabase&) = delete;

  // host:path for a server, a plain path for the embedded engine; CP932 like every path of
  // the system, handed to the client library as the file system's name (UTF-8).
  std::string DatabaseName;
  // "user_name=...", "password=...", "lc_ctype=..." entries.
  std::vector<std::string> Params;
  int SQLDialect = 3;
  TIBTransaction* DefaultTransaction = nullptr;
  // Through the embedded engine only: the client library would otherwise retry a local name
  // through a server on localhost, sending the login there.
  bool LocalOnly = false;
  // Seconds the attachment may take (a server that accepts and never answers); 0: the client
  // library's own wait.
  int ConnectTimeout = 0;
  // Seconds one call on a server connection may wait for its answer before the connection's
  // client side is closed (a server gone silent); 0: no bound. Local attachments are not
  // watched.
  int WireTimeout = 0;
  // Where the server's silence and round trips are noted and looked up (the check run's,
  // shared by its workers); none: every attachment waits out its own time-out, and this
  // connection's own round trips are all it goes by.
  ServersSeen* Servers = nullptr;

  void Open();
  // Rolls back an active transaction of this connection and releases its statements.
  void Close();
  bool Connected() const { return handle_ != 0; }
  void SetConnected(bool connected) { connected ? Open() : Close(); }

  uint32_t* Handle() { return &handle_; }

  // A call on this connection got no answer within WireTimeout and was cancelled: the server
  // is silent for the rest of the run.
  void NoteWireTimeout();

  // The shortest start of a transaction seen on this server connection, or on any connection to
  // its server that shares Servers: a round trip on the network and next to no work of the
  // server's; zero before the first and for local files.
  std::chrono::microseconds RoundTrip() const;

  // The wire watch's record of this connection, made at its first watched call.
  std::shared_ptr<WireSlot>& WireWatchSlot() { return wireSlot_; }

  // Creates a database file (for the project's own schema builder and tests); name as
  // DatabaseName.
  static void CreateDatabase(const std::string& name, const std::string& user,
                             const std::string& password, const std::string& charset);

 private:
  friend class TIBTransaction;
  friend class TIBQuery;
  uint32_t handle_ = 0;
  std::set<TIBTransaction*> transactions_;
  std::set<TIBQuery*> queries_;
  std::shared_ptr<WireSlot> wireSlot_;
  std::chrono::microseconds roundTrip_{0};
  std::string server_;  // ServerOf(DatabaseName) at the last Open; empty for a local one
  ServersSeen* counted_ = nullptr;  // where this open connection is counted, if anywhere
};

class TIBTransaction {
 public:
  explicit TIBTransaction(TIBDatabase* database = nullptr);
  ~TIBTransaction();
  TIBTransaction(const TIBTransaction&) = delete;
  TIBTransaction& operator=(const TIBTransaction&) = delete;

  // "read_committed", "rec_version", "nowait", "wait", "concurrency", "read", "write".
  std::vector<std::string> Params;

  TIBDatabase* DefaultDatabase() const { return database_; }
  void SetDefaultDatabase(TIBDatabase* database);

  void StartTransaction();
  // All three close the cursors still open in this transaction.
  void Commit();
  // Commits the work so far and goes on in the same transaction, in the one round trip of a
  // commit.
  void CommitRetaining();
  void Rollback();
  bool InTransaction() const { return handle_ != 0; }

  uint32_t* Handle() { return &handle_; }

 private:
  friend class TIBQuery;
  friend class TIBDatabase;
  void CloseCursors();
  TIBDatabase* database_ = nullptr;
  uint32_t handle_ = 0;
  std::set<TIBQuery*> openQueries_;
};

// Ends an active transaction in a clean-up path: a database error while ending it is
// dropped, as the failure being cleaned up after is the one that counts.
void EndQuietly(TIBTransaction& transaction, bool commit);

}  // namespace data
