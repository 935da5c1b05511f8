// Whether the print system (the CUPS scheduler) answers at all. Its client library waits for
// ever on a scheduler that accepts and never answers; asking it once, with a bound, first lets
// a job that needs it end with a reason instead.
#pragma once

#include <string>

namespace platform {

// A scheduler's network address as host and port: "host", "host:port", "[v6]", "[v6]:port"
// or a bare IPv6 address; the port 631 when none is given. An empty host when it cannot be read.
struct HostPort {
  std::string host, port;
  bool operator==(const HostPort&) const = default;
};
HostPort SplitHostPort(const std::string& address);

// Where the scheduler is asked: CUPS_SERVER, else the ServerName of ~/.cups/client.conf or
// /etc/cups/client.conf, else the local socket /run/cups/cups.sock. A name beginning with "/"
// is a local socket; any other is host[:port] (port 631 by default).
std::string PrintSystemAddress();

// Empty when the scheduler at the address answers a request within timeoutMs; otherwise why
// not ("... does not answer within 5 s", "... Connection refused").
std::string PrintSystemSilence(const std::string& address, int timeoutMs);

// The same at PrintSystemAddress(), within the 5 s every printing job of the tools grants.
std::string PrintSystemSilence();

}  // namespace platform
