#include "data/ConnectProblem.h"

#include <ibase.h>

#include <cerrno>

namespace data {

namespace {

// The operating system's error of an I/O error: its number where this machine's engine gave
// it; through a server, the server's text of it (the wire carries only the text).
int OsErrorOf(const EIBError& error) {
  if (error.OsError != 0) return error.OsError;
  static const struct {
    const char* text;
    int number;
  } kServerTexts[] = {
      {"No such file or directory", ENOENT},
      {"Not a directory", ENOTDIR},
      {"Permission denied", EACCES},
      {"Operation not permitted", EPERM},
      {"Is a directory", EISDIR},
  };
  for (const auto& known : kServerTexts) {
    if (error.Message.find(known.text) != std::string::npos) return known.number;
  }
  return 0;
}

}  // namespace

ConnectProblem ConnectProblemOf(const EIBError& error) {
  if (error.TimedOut) return ConnectProblem::Silent;
  if (error.Has(isc_login)) return ConnectProblem::LoginRefused;
  if (CategoryOf(error) == ErrorCategory::NotADatabase) return ConnectProblem::NotADatabase;
  if (error.Has(isc_network_error) || error.Has(isc_net_connect_err) ||
      error.Has(isc_connect_reject) || error.Has(isc_net_lookup_err)) {
    return ConnectProblem::Unreachable;
  }
  if (error.Has(isc_io_error)) {
    switch (OsErrorOf(error)) {
      case ENOENT:
      case ENOTDIR:
        return ConnectProblem::Missing;
      case EACCES:
      case EPERM:
        return ConnectProblem::NoAccess;
      case EISDIR:
        return ConnectProblem::NotADatabase;
      default:
        break;
    }
  }
  return ConnectProblem::Other;
}

ConnectProblem CaughtConnectProblem() {
  try {
    throw;
  } catch (const EIBError& e) {
    return ConnectProblemOf(e);
  } catch (...) {
    return ConnectProblem::Other;
  }
}

}  // namespace data
