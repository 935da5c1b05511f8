// Servers gone silent during a check run. A server that accepts and never answers (frozen, or
// behind a network that dropped) makes every attachment wait out its time-out: once one
// connection to a host has timed out, later attachments to that host fail at once with the
// same error, so a run over many datasets ends within a few time-outs instead of one each.
// A server that refuses or resets a connection is not silent: that fails at once anyway.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "data/IBError.h"

namespace data {

class ServerSilence {
 public:
  // The error a connection to the host timed out with, if one did; safe on any thread.
  std::optional<EIBError> SilentWith(const std::string& host) const;
  // The host timed out with that error; the first error is kept.
  void Note(const std::string& host, const EIBError& error);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, EIBError> silent_;
};

// The server part of a database name ("host:path", "host/port:path", "[::1]:path"), in lower
// case; empty for a local name.
std::string ServerOf(const std::string& databaseName);

}  // namespace data
