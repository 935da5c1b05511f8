// A TCP relay on loopback to the Firebird server that can go silent on command: connections
// stay open, nothing more passes, as with a server or network that froze mid-call.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace testsupport {

// A listening socket on a free port of loopback; its port number goes to port.
int ListenOnLoopback(int& port);

class FreezingProxy {
 public:
  explicit FreezingProxy(int serverPort = 3050);
  ~FreezingProxy();
  int Port() const { return port_; }
  void Freeze() { frozen_ = true; }
  // Freezes once the server's first answer has passed: a connection is made, and the exchange
  // after it gets no answer.
  void FreezeAfterFirstAnswer() { freezeAfterAnswer_ = true; }
  // Connections accepted so far (one per attachment through the relay).
  int Accepted() const { return accepted_; }

 private:
  void Accept();
  void Relay(int client);

  int listener_ = -1;
  int port_ = 0;
  int serverPort_;
  std::atomic<bool> frozen_{false};
  std::atomic<int> accepted_{0};
  std::atomic<bool> freezeAfterAnswer_{false};
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> relays_;
};

}  // namespace testsupport
