/*
 * Keeps the first timeout error for each host under one mutex, and derives the host key that
 * callers use to look it up.
 */
#include "data/ServerSilence.h"

#include <algorithm>
#include <cctype>

namespace data {

std::optional<EIBError> ServerSilence::SilentWith(const std::string& host) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = silent_.find(host);
  if (found == silent_.end()) return std::nullopt;
  return found->second;
}

void ServerSilence::Note(const std::string& host, const EIBError& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // emplace leaves an existing entry unchanged, which is how the first error is kept.
  silent_.emplace(host, error);
}

std::string ServerOf(const std::string& databaseName) {
  size_t end = 0;
  if (!databaseName.empty() && databaseName[0] == '[') {
    end = databaseName.find("]:");
    if (end == std::string::npos) return {};
    // For "[::1]:path", end points at "]:"; the increment keeps the closing bracket, giving
    // "[::1]".
    ++end;
  } else {
    end = databaseName.find(':');
    // "C:\..." is a drive, not a host.
    if (end == std::string::npos || end <= 1) return {};
  }
  // Lower-cased so names differing only in case share one entry: "Srv/3050:db" gives "srv/3050".
  std::string host = databaseName.substr(0, end);
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return host;
}

}  // namespace data
