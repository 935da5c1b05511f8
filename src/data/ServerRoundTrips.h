// The shortest round trip seen to each server during a check run, shared by its workers. One
// connection's first transaction start may wait on a busy processor; over a run the shortest
// of all is the network's.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace data {

class ServerRoundTrips {
 public:
  // Safe on any thread.
  void Note(const std::string& host, std::chrono::microseconds took);
  // The shortest noted for the host; zero before the first.
  std::chrono::microseconds Shortest(const std::string& host) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::chrono::microseconds> shortest_;
};

}  // namespace data
