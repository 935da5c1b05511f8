// A TCP relay on 127.0.0.1 to the Firebird server that holds every chunk it passes for a set
// time in each direction, as a network between an office and its server does, and counts the
// round trips of each connection: a turn is the client speaking again after the server spoke.
// A connection whose first request names the system database is counted apart. A relay may
// also take only so many connections at once and reset the others, as a busy server does.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class DelayingRelay {
 public:
  struct Counts {
    int systemConnections = 0, systemTrips = 0;
    int otherConnections = 0, otherTrips = 0;
  };

  // atMostAtOnce: 0, every connection is relayed; otherwise one more than that many open at
  // once is reset as soon as it is accepted. onlyTo: when set, only connections whose first
  // request names a database with this in its name are held; the others pass at once.
  explicit DelayingRelay(std::chrono::microseconds delayEachWay, int serverPort = 3050,
                         int atMostAtOnce = 0, std::string onlyTo = {})
      : delay_(delayEachWay),
        serverPort_(serverPort),
        atMost_(atMostAtOnce),
        onlyTo_(std::move(onlyTo)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    listen(listener_, 64);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~DelayingRelay() {
    stopping_ = true;
    acceptor_.join();
    for (std::thread& t : relays_) t.join();
    close(listener_);
  }
  DelayingRelay(const DelayingRelay&) = delete;
  DelayingRelay& operator=(const DelayingRelay&) = delete;

  int Port() const { return port_; }
  // What the client library takes as the host: "localhost/PORT".
  std::string Host() const { return "localhost/" + std::to_string(port_); }
  // The connections reset because too many were open.
  int Resets() const { return resets_; }
  // The round trips begun since the last call, and the connections begun.
  Counts Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    Counts c = counts_;
    counts_ = Counts();
    return c;
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Chunk {
    Clock::time_point due;
    std::string bytes;
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

  void Accept() {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      if (atMost_ > 0 && open_ >= atMost_) {
        const linger reset{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(client);
        ++resets_;
        continue;
      }
      ++open_;
      relays_.emplace_back([this, client] {
        Relay(client);
        --open_;
      });
    }
  }

  static void NoDelay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }

  void Relay(int client) {
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(serverPort_);
    bool system = false;
    bool held = onlyTo_.empty();
    if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      NoDelay(client);
      NoDelay(server);
      const int fds[2] = {client, server};
      std::deque<Chunk> queued[2];  // [0]: to the server, [1]: to the client
      std::string head;             // the client's first bytes, for the database's name
      bool serverSpoke = true;
      bool open[2] = {true, true}, shut[2] = {false, false}, broken = false;
      char buffer[65536];
      while (!stopping_ && !broken &&
             (open[0] || open[1] || !queued[0].empty() || !queued[1].empty())) {
        const Clock::time_point now = Clock::now();
        for (int d = 0; d < 2 && !broken; ++d) {
          while (!queued[d].empty() && queued[d].front().due <= now) {
            if (!WriteAll(fds[1 - d], queued[d].front().bytes)) {
              broken = true;
              break;
            }
            queued[d].pop_front();
          }
          if (!open[d] && queued[d].empty() && !shut[d]) {
            shutdown(fds[1 - d], SHUT_WR);
            shut[d] = true;
          }
        }
        int wait = 50;
        for (int d = 0; d < 2; ++d) {
          if (queued[d].empty()) continue;
          const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                queued[d].front().due - Clock::now())
                                .count();
          wait = std::min<int>(wait, static_cast<int>(std::max<long>(left, 0)));
        }
        pollfd p[2] = {{open[0] ? client : -1, POLLIN, 0}, {open[1] ? server : -1, POLLIN, 0}};
        if (poll(p, 2, wait) <= 0) {
          if (wait == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
          continue;
        }
        for (int d = 0; d < 2; ++d) {
          if (!(p[d].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          const ssize_t n = read(fds[d], buffer, sizeof buffer);
          if (n <= 0) {
            open[d] = false;
            continue;
          }
          if (d == 0) {
            const bool first = head.empty();
            if (head.size() < 4096) {
              head.append(buffer, static_cast<size_t>(std::min<ssize_t>(n, 4096)));
              system = system || Contains(head, "VOSKENDEF.FDB");
              held = held || Contains(head, onlyTo_.c_str());
            }
            if (serverSpoke) Count(system, first);
            serverSpoke = false;
          } else {
            serverSpoke = true;
          }
          const auto delay = held ? delay_ : std::chrono::microseconds(0);
          queued[d].push_back({Clock::now() + delay, std::string(buffer, static_cast<size_t>(n))});
        }
      }
    }
    close(server);
    close(client);
  }

  // A round trip begun, on a connection that may be new.
  void Count(bool system, bool newConnection) {
    std::lock_guard<std::mutex> lock(mutex_);
    (system ? counts_.systemConnections : counts_.otherConnections) += newConnection ? 1 : 0;
    (system ? counts_.systemTrips : counts_.otherTrips) += 1;
  }

  static bool Contains(const std::string& bytes, const char* needle) {
    return std::search(bytes.begin(), bytes.end(), needle, needle + std::strlen(needle)) !=
           bytes.end();
  }

  static bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  std::chrono::microseconds delay_;
  int serverPort_;
  int atMost_;
  std::string onlyTo_;
  std::atomic<int> open_{0}, resets_{0};
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> relays_;
  std::mutex mutex_;
  Counts counts_;
};

}  // namespace testsupport
