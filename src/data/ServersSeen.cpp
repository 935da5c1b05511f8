/*
 * Keeps one Server record for each host in a map guarded by a single mutex, with one condition
 * variable that Closed and Failed signal to wake workers blocked in BeginAttach. Each attempt runs
 * BeginAttach, then Attached on success or Failed on failure, and Closed once an attached
 * connection ends. open counts the attempts since BeginAttach, established counts those since
 * Attached, and Failed takes back only open. Records are created on first mention through
 * operator[].
 */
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
  // Only the first error is stored; later ones are dropped.
  if (!server.silentWith) server.silentWith = error;
}

void ServersSeen::NoteRoundTrip(const std::string& host, std::chrono::microseconds took) {
  took = std::max(took, std::chrono::microseconds(1));
  std::lock_guard<std::mutex> lock(mutex_);
  Server& server = servers_[host];
  // Zero means nothing has been noted yet; the clamp keeps every stored value above zero.
  if (server.shortest.count() == 0 || took < server.shortest) server.shortest = took;
}

std::chrono::microseconds ServersSeen::ShortestRoundTrip(const std::string& host) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = servers_.find(host);
  return found == servers_.end() ? std::chrono::microseconds(0) : found->second.shortest;
}

ServersSeen::AttachTurn ServersSeen::BeginAttach(const std::string& host, Retry after) {
  using Clock = std::chrono::steady_clock;
  std::unique_lock<std::mutex> lock(mutex_);
  Server& server = servers_[host];
  for (;;) {
    // allowed 0 means no bound; with allowed 2 and open 2, the worker waits until Closed or Failed
    // notifies.
    if (server.allowed == 0 || server.open < server.allowed) {
      const Clock::time_point quiet = server.lastClosed + kServerNotices;
      // Only a WhenQuiet retry waits out kServerNotices, 250 ms, after the last close. The loop
      // checks the bound again after each wake, since another worker may have taken the slot.
      if (after != Retry::WhenQuiet || Clock::now() >= quiet) break;
      changed_.wait_until(lock, quiet);
    } else {
      changed_.wait(lock);
    }
  }
  AttachTurn turn;
  turn.host = host;
  turn.start = Clock::now();
  // Read before this turn counts itself in open.
  turn.others = server.open > 0;
  turn.justClosed = turn.start < server.lastClosed + kServerNotices;
  turn.bound = server.bound;
  ++server.open;
  // Numbers the turn so that Failed can tell whether any other turn began while this one was in
  // flight.
  turn.begun = ++server.begun;
  return turn;
}

void ServersSeen::Attached(const AttachTurn& turn) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++servers_[turn.host].established;
}

void ServersSeen::Closed(const std::string& host) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Server& server = servers_[host];
    --server.open;
    --server.established;
    server.lastClosed = std::chrono::steady_clock::now();
  }
  // Notifies after the lock is released, so woken workers do not block on it straight away.
  changed_.notify_all();
}

ServersSeen::Retry ServersSeen::Failed(const AttachTurn& turn, bool refused) {
  std::lock_guard<std::mutex> lock(mutex_);
  Server& server = servers_[turn.host];
  --server.open;
  // The slot is freed before the verdict, whatever it is.
  changed_.notify_all();
  if (!refused) return Retry::No;
  // Busy if another connection was open when the turn began, is open now, or another turn has
  // begun since.
  const bool busy = turn.others || server.open > 0 || server.begun != turn.begun;
  if (!busy) {
    // Alone on the server but for a connection closed as this one began: the server may not
    // have seen it go yet.
    const bool closing = turn.justClosed || server.lastClosed > turn.start;
    // A lone attempt that began 100 ms after a close gets WhenQuiet; one with no close nearby gets
    // No.
    return closing ? Retry::WhenQuiet : Retry::No;
  }
  // The first refusal under a bound lowers it, to the connections the server holds when none
  // of the run's is still opening, else by one; those refused under the bound before are tried
  // again under the new one.
  if (turn.bound == server.bound) {
    // Example: allowed 3, open 2 and established 1 give lower 2, which stays 2 because some are
    // still opening. With no bound, open 3 and established 3, lower is 3.
    int lower = server.allowed > 0 ? server.allowed - 1 : server.open;
    if (server.open == server.established) lower = std::min(lower, server.established);
    // Never below one connection.
    lower = std::max(lower, 1);
    // The bound only ever falls; bumping bound stops other refusals from turns begun under the old
    // bound from lowering it again.
    if (server.allowed == 0 || lower < server.allowed) {
      server.allowed = lower;
      ++server.bound;
    }
  }
  return Retry::Now;
}

int ServersSeen::ConnectionsAllowed(const std::string& host) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = servers_.find(host);
  return found == servers_.end() ? 0 : found->second.allowed;
}

std::string ServerOf(const std::string& databaseName) {
  size_t end = 0;
  if (!databaseName.empty() && databaseName[0] == '[') {
    end = databaseName.find("]:");
    if (end == std::string::npos) return {};
    ++end;
  } else {
    // The same host key as ServerOf in ServerSilence.cpp: brackets kept, lower-cased, empty for a
    // local name.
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
