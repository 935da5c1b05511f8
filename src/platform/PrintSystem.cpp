/*
 * Tells whether the CUPS scheduler answers, within one deadline. PrintSystemAddress takes the
 * address from the environment or a client.conf. Connect opens a non-blocking socket: a Unix
 * socket for a name beginning with "/", otherwise each address getaddrinfo finds.
 * PrintSystemSilence then sends a short HTTP HEAD request and waits for a single byte back. Every
 * poll takes its timeout from Remaining, so connecting, sending and reading share the one
 * timeoutMs budget.
 */
#include "platform/PrintSystem.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/FileWrite.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

std::string ServerNameIn(const std::string& file) {
  // A configuration file of a few lines: what lies beyond 64 KiB is not read.
  std::ifstream in(file, std::ios::binary);
  std::string text(64 * 1024, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // The text is cut to what was read, so a missing file gives empty text and no name.
  text.resize(static_cast<size_t>(in.gcount()));
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Only a line beginning exactly with "ServerName " counts, and the first such line wins.
    if (line.rfind("ServerName ", 0) != 0) continue;
    std::string name = line.substr(11);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
    return name;
  }
  return {};
}

int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Clamped at 0: once the deadline has passed, poll returns at once instead of waiting with no
  // limit, as it would for a negative timeout.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A non-blocking socket connected to the address before the deadline; -1 and why otherwise.
int Connect(const std::string& address, Clock::time_point deadline, std::string& why) {
  int fd = -1;
  int result = -1;
  if (!address.empty() && address[0] == '/') {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // sun_path must hold the name and its terminating NUL, hence >=; the memcpy below copies that
    // NUL too.
    if (address.size() >= sizeof a.sun_path) {
      why = "the socket name is too long";
      return -1;
    }
    std::memcpy(a.sun_path, address.c_str(), address.size() + 1);
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) result = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    const HostPort where = SplitHostPort(address);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (where.host.empty() ||
        getaddrinfo(where.host.c_str(), where.port.c_str(), &hints, &found) != 0 || !found) {
      why = "unknown host " + where.host;
      return -1;
    }
    // Each address the name has, IPv6 or IPv4, until one takes the connection.
    for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) {
      fd = socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) continue;
      result = connect(fd, a->ai_addr, a->ai_addrlen);
      // The loop stops at the first socket that connects or is still connecting, which a
      // non-blocking connect reports with EINPROGRESS. The last address's socket is kept even when
      // it fails, so that its errno is judged below.
      if (result == 0 || errno == EINPROGRESS || errno == EAGAIN || !a->ai_next) break;
      close(fd);
      fd = -1;
    }
    freeaddrinfo(found);
  }
  if (fd < 0) {
    why = ErrorText(errno);
    return -1;
  }
  if (result != 0 && errno != EINPROGRESS && errno != EAGAIN) {
    why = ErrorText(errno);
    close(fd);
    return -1;
  }
  pollfd p{fd, POLLOUT, 0};
  int error = 0;
  socklen_t length = sizeof error;
  // A pending connect is over when poll reports the socket writable, and SO_ERROR then tells
  // whether it succeeded. A timeout leaves error at 0, which gives "no connection".
  if (result != 0 && (poll(&p, 1, Remaining(deadline)) != 1 ||
                      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)) {
    why = error != 0 ? ErrorText(error) : "no connection";
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

HostPort SplitHostPort(const std::string& address) {
  // By default the whole address is the host and the port is 631; the cases below split it.
  HostPort where{address, "631"};
  if (!address.empty() && address[0] == '[') {
    // "[2001:db8::1]" or "[2001:db8::1]:631", as CUPS writes an IPv6 address with a port.
    const size_t close = address.find(']');
    // A bracket never closed gives an empty host, which Connect reports as an unknown host.
    if (close == std::string::npos) return {"", ""};
    where.host = address.substr(1, close - 1);
    if (close + 1 < address.size()) {
      // "[::1]:8631" gives host "::1" and port "8631"; "[::1]" keeps 631; "[::1]x" cannot be read.
      if (address[close + 1] != ':') return {"", ""};
      where.port = address.substr(close + 2);
    }
    return where;
  }
  // One colon parts host and port; several are a bare IPv6 address.
  const size_t colon = address.find(':');
  // "printhost:8631" splits, while "fe80::1" has two colons and stays a host on port 631.
  if (colon != std::string::npos && address.find(':', colon + 1) == std::string::npos) {
    where.host = address.substr(0, colon);
    where.port = address.substr(colon + 1);
  }
  return where;
}

std::string PrintSystemAddress() {
  const char* server = std::getenv("CUPS_SERVER");
  // An empty CUPS_SERVER counts as unset.
  if (server && *server) return server;
  if (const char* home = std::getenv("HOME")) {
    const std::string name = ServerNameIn(std::string(home) + "/.cups/client.conf");
    if (!name.empty()) return name;
  }
  const std::string name = ServerNameIn("/etc/cups/client.conf");
  return name.empty() ? "/run/cups/cups.sock" : name;
}

std::string PrintSystemSilence(const std::string& address, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Rounded up for the message: 1500 ms reads "2 s" and 5000 ms reads "5 s".
  const std::string seconds = std::to_string((timeoutMs + 999) / 1000) + " s";
  std::string why;
  const int fd = Connect(address, deadline, why);
  if (fd < 0) return "the print system at " + address + " cannot be reached: " + why;
  // Any answer at all will do: the scheduler is alive.
  const std::string request = "HEAD / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
  size_t sent = 0;
  while (sent < request.size()) {
    pollfd p{fd, POLLOUT, 0};
    // A timeout leaves the request half sent, and then no reply is awaited.
    if (poll(&p, 1, Remaining(deadline)) != 1) break;
    // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE.
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  bool answered = false;
  pollfd p{fd, POLLIN, 0};
  if (sent == request.size() && poll(&p, 1, Remaining(deadline)) == 1) {
    char byte;
    // One byte of any reply is enough.
    answered = recv(fd, &byte, 1, 0) == 1;
  }
  close(fd);
  if (answered) return {};
  return "the print system at " + address + " does not answer within " + seconds;
}

std::string PrintSystemSilence() {
  return PrintSystemSilence(PrintSystemAddress(), 5000);
}

}  // namespace platform
