/*
 * HostSystemInfo answers from the environment, the password database, the host name and /proc. It
 * converts each UTF-8 file-system name to CP932 through FromOsPath before returning it. The
 * documents folder comes from the user's user-dirs.dirs, the state folder from
 * platform::StateFolder, and the two timeouts from whole seconds in environment variables.
 */
#include "platform/SystemInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/Paths.h"
#include "platform/UserFolders.h"

namespace platform {

std::string HostSystemInfo::CommonAppDataFolder() {
  const char* env = std::getenv("PROGRAMDATA");
  // An empty PROGRAMDATA counts as unset.
  return FromOsPath((env && *env) ? env : "/var/lib");
}

namespace {

// XDG_DOCUMENTS_DIR of the user's user-dirs.dirs ("$HOME/..." or an absolute path), or empty.
std::string XdgDocumentsDir(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file =
      (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  // Reading stops at end of file and also at the first line longer than 4096 bytes.
  while (in && std::getline(in, line) && line.size() <= 4096) {
    // A line counts only when it begins with the key and its opening quote and ends with a quote;
    // the value lies between the two.
    if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 ||
        line.back() != '"') {
      continue;
    }
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // XDG_DOCUMENTS_DIR="$HOME/Docs" gives home + "/Docs"; a value that is still relative is
    // skipped and later lines are tried.
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return {};
}

}  // namespace

std::string HostSystemInfo::DocumentsFolder() {
  const std::string home = HomeDirectory();
  // Without a home there is no answer, not even from XDG_CONFIG_HOME.
  if (home.empty()) return {};
  const std::string xdg = XdgDocumentsDir(home);
  return FromOsPath(xdg.empty() ? home + "/Documents" : xdg);
}

std::string HostSystemInfo::StateFolder() {
  const std::string state = platform::StateFolder();
  return state.empty() ? std::string() : FromOsPath(state);
}

std::string HostSystemInfo::LogonUserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? size : 16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) != 0 || !result) return {};
  return FromOsPath(result->pw_name);
}

std::optional<std::string> HostSystemInfo::ComputerName() {
  char name[200] = {};
  // size - 1 keeps the last byte of the zeroed buffer a NUL, even when a long name is cut without
  // one.
  if (gethostname(name, sizeof name - 1) != 0) return std::nullopt;
  return FromOsPath(name);
}

std::string HostSystemInfo::ProgramFile() {
  std::vector<char> buffer(4096);
  // readlink adds no NUL, so exactly n bytes are used; a target of 4095 bytes or more comes back
  // cut.
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return FromOsPath(std::string(buffer.data(), n));
}

namespace {

// Whole seconds from the environment, 0 to 3600; the default otherwise.
int SecondsSetting(const char* name, int defaultSeconds) {
  const char* env = std::getenv(name);
  if (!env || !*env) return defaultSeconds;
  char* end = nullptr;
  const long seconds = std::strtol(env, &end, 10);
  // The whole value must be the number: "30s", "-1" and "4000" all give the default.
  return *end == '\0' && seconds >= 0 && seconds <= 3600 ? static_cast<int>(seconds)
                                                         : defaultSeconds;
}

}  // namespace

int HostSystemInfo::ConnectTimeout() {
  return SecondsSetting("BALANCE_CHECK_CONNECT_TIMEOUT", 30);
}

int HostSystemInfo::WireTimeout() {
  return SecondsSetting("BALANCE_CHECK_WIRE_TIMEOUT", 120);
}

}  // namespace platform
