// What the program asks of the system: special folders and names. All results are CP932.
#pragma once

#include <optional>
#include <string>

namespace platform {

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  // $PROGRAMDATA when set, else /var/lib.
  virtual std::string CommonAppDataFolder() = 0;
  // The XDG documents folder, else $HOME/Documents; empty when none can be found.
  virtual std::string DocumentsFolder() = 0;
  // The effective user's name; empty when it cannot be read.
  virtual std::string LogonUserName() = 0;
  // The host name; nothing when it cannot be read.
  virtual std::optional<std::string> ComputerName() = 0;
  // The full path of the running program file.
  virtual std::string ProgramFile() = 0;
  // The user's folder for the program's state and logs ($XDG_STATE_HOME/balance-check, else
  // $HOME/.local/state/balance-check), each step the user's own; empty when none may be trusted.
  virtual std::string StateFolder() { return {}; }
  // Seconds a database attachment may take: $BALANCE_CHECK_CONNECT_TIMEOUT, else 30.
  virtual int ConnectTimeout() { return 30; }
  // Seconds one call on a server may wait for its answer: $BALANCE_CHECK_WIRE_TIMEOUT, else 120.
  virtual int WireTimeout() { return 120; }
};

// The running system's answers.
class HostSystemInfo : public SystemInfo {
 public:
  std::string CommonAppDataFolder() override;
  std::string DocumentsFolder() override;
  std::string LogonUserName() override;
  std::optional<std::string> ComputerName() override;
  std::string ProgramFile() override;
  std::string StateFolder() override;
  int ConnectTimeout() override;
  int WireTimeout() override;
};

}  // namespace platform
