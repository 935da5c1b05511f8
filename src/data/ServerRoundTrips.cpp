/*
 * Keeps the shortest duration reported for each host in a map guarded by one mutex.
 */
#include "data/ServerRoundTrips.h"

#include <algorithm>

namespace data {

void ServerRoundTrips::Note(const std::string& host, std::chrono::microseconds took) {
  // Clamped to at least one microsecond so a stored entry is never zero, the value Shortest
  // returns for a host with none.
  took = std::max(took, std::chrono::microseconds(1));
  std::lock_guard<std::mutex> lock(mutex_);
  auto [found, added] = shortest_.emplace(host, took);
  if (!added) found->second = std::min(found->second, took);
}

std::chrono::microseconds ServerRoundTrips::Shortest(const std::string& host) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = shortest_.find(host);
  return found == shortest_.end() ? std::chrono::microseconds(0) : found->second;
}

}  // namespace data
