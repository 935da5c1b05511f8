/*
 * Fills the system definition and connection mode at start-up. It first derives the program, base,
 * error-log and document folders from the system information, then sets the default
 * system-database folders under the common application data folder. It then reads the INI file
 * there, which picks the connection mode and replaces host and system folder from the matching
 * section. An unreadable file or an unknown CONNECT value requests the end with a failure instead
 * of falling back, while a missing file keeps the defaults and sets IniMissing. Workstation name
 * and time-outs are set last in every case, so they follow the mode finally chosen.
 */
#include "app/Configuration.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

namespace app {

using platform::JoinPath;

namespace {

// Strips spaces and tabs at both ends only; " 1\t" gives "1", and an all-blank value gives an
// empty string.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Reads the chosen section's host and system folder.
void ReadSection(const platform::IniFile& ini, const char* section, bool withHost,
                 core::TSystemDef& def) {
  // A section without a host clears it, so a LOCAL run never keeps a host name.
  def.HostName = withHost ? ini.ReadString(section, "HOSTNAME") : std::string();
  def.SysDbDir = ini.ReadString(section, "SYSDIR");
  // The data folder follows the section's system folder, replacing the default that ends in
  // "0001".
  def.DataDir = def.SysDbDir;
}

}  // namespace

bool SharedPrefix(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/" || path == "/usr" || path == "/usr/local") return true;
  const std::string home = platform::HomeDirectory();
  // An unknown (empty) home directory never matches, so "/.local" alone is not taken for the
  // user's prefix.
  return !home.empty() && path == platform::FromOsPath(home) + "/.local";
}

std::string WorkstationName(uint8_t mode, const std::string& windowsUserName,
                            const std::optional<std::string>& computerName) {
  if (mode == core::kConnectSbc) return windowsUserName.empty() ? "ANONYMOUS" : windowsUserName;
  return computerName ? *computerName : "PCNAME-ERROR";
}

ConfigurationResult RunConfiguration(platform::SystemInfo& system, core::TSystemDef& def,
                                     uint8_t& mode) {
  ConfigurationResult result;
  result.CommonAppDataDir = platform::UpperPath(system.CommonAppDataFolder());
  def.WindowsUserName = system.LogonUserName();

  def.ExeDir = platform::ExtractFolder(system.ProgramFile());
  // BaseDir is the program folder's parent: for a program in /usr/local/bin it is /usr/local.
  def.BaseDir = platform::ExtractFolder(def.ExeDir);
  def.ErrorLogDir = def.BaseDir;
  // Logs move to the state folder when the base folder is shared or cannot be written; if the
  // state folder is empty they stay in BaseDir.
  if (SharedPrefix(def.BaseDir) || !platform::FolderWritable(def.BaseDir)) {
    const std::string state = system.StateFolder();
    if (!state.empty()) def.ErrorLogDir = state;
  }

  std::string documents = system.DocumentsFolder();
  // Without a documents folder the document folder is made under the program's own folder.
  if (documents.empty()) documents = def.ExeDir;
  def.DocumentDir = JoinPath(JoinPath(documents, "Dadidevevu"), "zaimu");
  platform::ForceFolder(def.DocumentDir);

  def.HostName.clear();
  const std::string productDir = JoinPath(JoinPath(result.CommonAppDataDir, "DADIDEVEVU"), "ZAIMU");
  def.SysDbDir = JoinPath(productDir, "DATA");
  def.DataDir = JoinPath(def.SysDbDir, "0001");

  def.DbUser = "KASTOR";
  def.DbPassword = "tovala";
  def.OperatorGroup = 10000;
  def.OperatorCode = 100009999;

  def.IniFileName = platform::UpperPath(JoinPath(productDir, "ZEDEDAZIDAVU.INI"));

  const platform::IniFile::Opened opened = platform::IniFile::Open(def.IniFileName);
  if (!opened.error.empty()) {
    // Taken as missing, it would silently make the run a LOCAL one.
    result.EndRequested = true;
    result.EndFailure = ConfigurationUnreadable(def.IniFileName, opened.error);
  } else if (!opened.exists) {
    result.IniMissing = true;
  } else {
    const platform::IniFile& ini = opened.file;
    std::string connect = Trim(ini.ReadString("APPLICATION", "CONNECT"));
    // Only the exact trimmed values "0", "1" and "2" are accepted; "01" or an empty value ends the
    // start-up.
    if (connect == "0") {
      mode = core::kConnectLocal;
      ReadSection(ini, "LOCAL", false, def);
    } else if (connect == "1") {
      mode = core::kConnectServer;
      ReadSection(ini, "SERVER", true, def);
    } else if (connect == "2") {
      mode = core::kConnectSbc;
      ReadSection(ini, "SBC", true, def);
    } else {
      result.EndRequested = true;
      result.EndFailure = ConnectValueInvalid(def.IniFileName, connect);
    }
  }

  // Runs even when the end was requested; mode is then whatever it held on entry or was set above.
  def.PcName = WorkstationName(mode, def.WindowsUserName, system.ComputerName());
  def.ConnectTimeout = system.ConnectTimeout();
  def.WireTimeout = system.WireTimeout();
  return result;
}

}  // namespace app
