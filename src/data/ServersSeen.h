// What a check run has seen of each server, shared by its workers.
// - Silence. A server that accepts and never answers (frozen, or behind a network that
//   dropped) makes every attachment wait out its time-out: once one connection to a host has
//   timed out, later attachments to that host fail at once with the same error, so a run over
//   many datasets ends within a few time-outs instead of one each. A server that refuses or
//   resets a connection is not silent: that fails at once anyway.
// - The shortest round trip. One connection's first transaction start may wait on a busy
//   processor; over a run the shortest of all is the network's.
#pragma once

#include <chrono>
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

 private:
  struct Server {
    std::optional<EIBError> silentWith;
    std::chrono::microseconds shortest{0};
  };
  mutable std::mutex mutex_;
  std::map<std::string, Server> servers_;
};

// The server part of a database name ("host:path", "host/port:path", "[::1]:path"), in lower
// case; empty for a local name.
std::string ServerOf(const std::string& databaseName);

}  // namespace data
