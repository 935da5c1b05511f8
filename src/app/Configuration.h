// The configuration step: folders, the database account, the operator identity
// and, from the accounting product's INI file, connection mode, host and system folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/StartupFailure.h"
#include "core/SystemDef.h"
#include "platform/SystemInfo.h"

namespace app {

struct ConfigurationResult {
  std::string CommonAppDataDir;  // upper-cased where the path is Windows-style
  bool IniMissing = false;       // no configuration file: the product's defaults hold
  // The file cannot be read, or "CONNECT" was not "0", "1" or "2".
  bool EndRequested = false;
  StartupFailure EndFailure;  // why, when the end is requested
};

// Runs the step on def and mode; mode must be 0 on entry, as the window's creation step sets it.
ConfigurationResult RunConfiguration(platform::SystemInfo& system, core::TSystemDef& def,
                                     uint8_t& mode);

// Whether a program whose folder is in FOLDER was installed with the system's or the user's
// other programs (/usr/bin, /usr/local/bin, ~/.local/bin): its error logs then go to the user's
// state folder, not into FOLDER, which holds no files of one program's (root may write in /usr,
// where no package owns them). A folder of the tool's own (a build tree, a copied tools folder)
// keeps them beside the program's folder.
bool SharedPrefix(const std::string& folder);

// SBC: the user name, or "ANONYMOUS" when empty; otherwise the computer name,
// or "PCNAME-ERROR" when it cannot be read.
std::string WorkstationName(uint8_t mode, const std::string& windowsUserName,
                            const std::optional<std::string>& computerName);

}  // namespace app
