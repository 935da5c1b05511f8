/*
 * Relays TCP connections from a loopback port to a server port, with one thread per client that
 * copies bytes both ways. All relays share one frozen_ flag: once Freeze sets it, or the first
 * server answer sets it through freezeAfterAnswer_, no relay reads or writes again, but every
 * socket stays open. Nothing clears the flag. The destructor sets stopping_ and joins the acceptor
 * and every relay thread.
 */
#include "support/FreezingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

int ListenOnLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, and getsockname then reads that choice back.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  port = ntohs(a.sin_port);
  listen(fd, 16);
  return fd;
}

FreezingProxy::FreezingProxy(int serverPort) : serverPort_(serverPort) {
  listener_ = ListenOnLoopback(port_);
  acceptor_ = std::thread([this] { Accept(); });
}

FreezingProxy::~FreezingProxy() {
  stopping_ = true;
  acceptor_.join();
  for (std::thread& t : relays_) t.join();
  close(listener_);
}

void FreezingProxy::Accept() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // The count also includes connections whose onward connect to the server fails.
    ++accepted_;
    relays_.emplace_back([this, client] { Relay(client); });
  }
}

void FreezingProxy::Relay(int client) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(serverPort_));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    char buffer[65536];
    while (!stopping_) {
      if (frozen_) {
        usleep(50000);  // silent: the bytes wait unread, the sockets stay open
        continue;
      }
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(p, 2, 50) <= 0) continue;
      bool closed = false;
      // The check on frozen_ here stops a client read from following the server answer that just
      // set the freeze.
      for (int i = 0; i < 2 && !frozen_; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
        const ssize_t n = read(p[i].fd, buffer, sizeof buffer);
        // A failed read or a short write ends this relay, and both sockets are closed.
        if (n <= 0 || write(i == 0 ? server : client, buffer, static_cast<size_t>(n)) != n) {
          closed = true;
        }
        if (i == 1 && freezeAfterAnswer_) frozen_ = true;
      }
      if (closed) break;
    }
  }
  close(server);
  close(client);
}

}  // namespace testsupport
