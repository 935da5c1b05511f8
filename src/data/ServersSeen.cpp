#include "data/ServersSeen.h"

#include <algorithm>
#include <cctype>

namespace data {

std::optional<EIBError> ServersSeen::SilentWith(const std::string& host) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = servers_.find(host);
  if (found == servers_.end()) return std::nullopt;
  return found->second.silentWith;
}

void ServersSeen::NoteSilent(const std::string& host, const EIBError& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  Server& server = servers_[host];
  if (!server.silentWith) server.silentWith = error;
}

void ServersSeen::NoteRoundTrip(const std::string& host, std::chrono::microseconds took) {
  took = std::max(took, std::chrono::microseconds(1));
  std::lock_guard<std::mutex> lock(mutex_);
  Server& server = servers_[host];
  if (server.shortest.count() == 0 || took < server.shortest) server.shortest = took;
}

std::chrono::microseconds ServersSeen::ShortestRoundTrip(const std::string& host) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = servers_.find(host);
  return found == servers_.end() ? std::chrono::microseconds(0) : found->second.shortest;
}

std::string ServerOf(const std::string& databaseName) {
  size_t end = 0;
  if (!databaseName.empty() && databaseName[0] == '[') {
    end = databaseName.find("]:");
    if (end == std::string::npos) return {};
    ++end;
  } else {
    end = databaseName.find(':');
    // "C:\..." is a drive, not a host.
    if (end == std::string::npos || end <= 1) return {};
  }
  std::string host = databaseName.substr(0, end);
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return host;
}

}  // namespace data
