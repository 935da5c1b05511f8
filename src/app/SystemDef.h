// The process-wide paths, database account and operator identity, and the connection mode.
#pragma once

#include <cstdint>
#include <string>

namespace app {

struct TSystemDef {
  int32_t OperatorGroup = 0;
  std::string IniFileName;
  std::string WindowsUserName;
  std::string DocumentDir;
  std::string ExeDir;
  std::string BaseDir;
  std::string SysDbDir;
  std::string DataDir;
  std::string HostName;
  std::string DbUser;
  std::string DbPassword;
  std::string PcName;
  int32_t OperatorCode = 0;
};

enum : uint8_t { kConnectLocal = 0, kConnectServer = 1, kConnectSbc = 2 };

extern TSystemDef SystemDef;
extern uint8_t ConnectMode;

}  // namespace app
