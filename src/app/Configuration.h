// The configuration step: folders, the database account, the operator identity
// and, from the accounting product's INI file, connection mode, host and system folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/SystemDef.h"
#include "platform/SystemInfo.h"

namespace app {

struct ConfigurationResult {
  std::string CommonAppDataDir;  // upper-cased where the path is Windows-style
  bool EndRequested = false;     // "CONNECT" was not "0", "1" or "2"
  std::string EndReason;         // why, for batch mode
};

// Runs the step on def and mode; mode must be 0 on entry, as the window's creation step sets it.
ConfigurationResult RunConfiguration(platform::SystemInfo& system, core::TSystemDef& def,
                                     uint8_t& mode);

// SBC: the user name, or "ANONYMOUS" when empty; otherwise the computer name,
// or "PCNAME-ERROR" when it cannot be read.
std::string WorkstationName(uint8_t mode, const std::string& windowsUserName,
                            const std::optional<std::string>& computerName);

}  // namespace app
