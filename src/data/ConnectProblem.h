// What kept a database from being opened, told apart as the operator can act on it.
#pragma once

#include "data/IBError.h"

namespace data {

enum class ConnectProblem {
  None,
  Missing,       // no file by that name, or a folder of its path missing
  NoAccess,      // the file or a folder of its path may not be read
  NotADatabase,  // a file, but no database (or one of another engine's version)
  Unreachable,   // the server refused, or its name is unknown
  Silent,        // the server did not answer within the time-out
  LoginRefused,  // the server refused the database account
  Other,
};

// The problem of a failed attachment's error.
ConnectProblem ConnectProblemOf(const EIBError& error);

// The problem of the exception being handled; Other for anything but a database error. Call
// inside a catch block.
ConnectProblem CaughtConnectProblem();

}  // namespace data
