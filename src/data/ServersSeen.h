// What a check run has seen of each server, shared by its workers.
// - Silence. A server that accepts and never answers (frozen, or behind a network that
//   dropped) makes every attachment wait out its time-out: once one connection to a host has
//   timed out, later attachments to that host fail at once with the same error, so a run over
//   many datasets ends within a few time-outs instead of one each. A server that refuses or
//   resets a connection is not silent: that fails at once anyway.
// - The shortest round trip. One connection's first transaction start may wait on a busy
//   processor; over a run the shortest of all is the network's.
// - Busyness. A server (or whatever stands before it) that takes only so many connections at
//   once refuses or resets the others. A refusal while the run had other connections to the
//   server open is that, not a fault of the dataset: the run keeps to the connections the
//   server took and tries the dataset again, down to one connection at a time. Only a refusal
//   of a connection that was the run's only one to the server is the dataset's failure.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "data/IBError.h"

namespace data {

class ServersSeen {
 public:
  // All safe on any thread.
  // The error a connection to the host timed out with, if one did.
  std::optional<EIBError> SilentWith(const std::string& host) const;
  // The host timed out with that error; the first error is kept.
  void NoteSilent(const std::string& host, const EIBError& error);
  void NoteRoundTrip(const std::string& host, std::chrono::microseconds took);
  // The shortest noted for the host; zero before the first.
  std::chrono::microseconds ShortestRoundTrip(const std::string& host) const;

  // One attempt at a connection to a host, from its turn to its outcome.
  struct AttachTurn {
    std::string host;
    uint64_t bound = 0;       // the host's bound on connections when the turn began
    uint64_t begun = 0;       // turns on the host begun up to and with this one
    bool others = false;      // another connection to the host was open or opening
    bool justClosed = false;  // one had closed moments before
    std::chrono::steady_clock::time_point start;
  };
  // What to do after a failed attempt.
  enum class Retry {
    No,         // the dataset's own failure, or a server that refuses the run its only one
    Now,        // the server was busy with the run's other connections
    WhenQuiet,  // alone but for one closed moments before: once the server has seen it go
  };
  // Waits until the run may open one more connection to the host, and after a Retry::WhenQuiet
  // also until the server has had time to see the last one closed.
  AttachTurn BeginAttach(const std::string& host, Retry after = Retry::No);
  // The connection is open; Closed when it is closed.
  void Attached(const AttachTurn& turn);
  void Closed(const std::string& host);
  // The attempt failed; refused: the server refused or reset it.
  Retry Failed(const AttachTurn& turn, bool refused);
  // How many connections the run may have open to the host at once; 0: as many as it has
  // workers.
  int ConnectionsAllowed(const std::string& host) const;

  // How long a server may take to see a closed connection gone.
  static constexpr std::chrono::milliseconds kServerNotices{250};

 private:
  struct Server {
    std::optional<EIBError> silentWith;
    std::chrono::microseconds shortest{0};
    int open = 0;         // connections open or opening
    int established = 0;  // of them open
    int allowed = 0;      // 0: no bound yet
    uint64_t bound = 0;   // counts the changes of allowed
    uint64_t begun = 0;
    std::chrono::steady_clock::time_point lastClosed;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Server> servers_;
};

// The server part of a database name ("host:path", "host/port:path", "[::1]:path"), in lower
// case; empty for a local name.
std::string ServerOf(const std::string& databaseName);

}  // namespace data
