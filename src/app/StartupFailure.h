// Why the start-up ended, told to the operator in a box and on standard error: what failed,
// where, and what can be done, in the run's language (CP932); and in one English line for the
// batch document, whose reasons scripts read.
#pragma once

#include <string>
#include <vector>

#include "data/ConnectProblem.h"

namespace app {

struct StartupFailure {
  std::string reason;        // English, one line
  bool information = false;  // the box "情報" (another program runs); an error box otherwise
  std::vector<std::string> lines;  // the box's text, line by line; the first is its headline

  // The lines after the headline, joined by LF.
  std::string Details() const;
};

// Another program holds the start: the accounting product, or a copy of the tool.
StartupFailure ProductRunning(const std::string& lockFile);
StartupFailure AlreadyRunning(const std::string& lockFile);
StartupFailure LockNotCreated(const std::string& lockFile, const std::string& why);

// The configuration file is there but cannot be read, or names no connection mode.
StartupFailure ConfigurationUnreadable(const std::string& iniFile, const std::string& why);
StartupFailure ConnectValueInvalid(const std::string& iniFile, const std::string& value);

// Where the system database was looked for, and what the configuration said of it.
struct SystemDatabasePlace {
  std::string file;         // the database's path (on the server when host is set)
  std::string host;         // the server's name; empty for a database of this computer
  std::string section;      // the configuration's section that named host and folder
  std::string iniFile;      // the configuration file
  bool iniMissing = false;  // no configuration: the product's default folder was tried
  int timeoutSeconds = 0;   // the connection's time-out
};

// The system database could not be opened (detail: the engine's message on one line).
StartupFailure SystemDatabaseUnopened(data::ConnectProblem problem,
                                      const SystemDatabasePlace& place, const std::string& detail);
// The operator's system definitions could not be read from the opened system database.
StartupFailure SystemDefinitionsUnloaded(const SystemDatabasePlace& place);

// The start-up was asked to end (a termination signal) before it was done.
StartupFailure StartupStopped();

// The embedded engine may not use its lock folder (why: UTF-8, the folder's own words).
StartupFailure EngineLockFolderUnusable(const std::string& folder, const std::string& why);

}  // namespace app
