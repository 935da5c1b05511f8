#include "platform/SystemInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <QStandardPaths>
#include <cstdlib>
#include <vector>

#include "platform/Paths.h"

namespace platform {

std::string HostSystemInfo::CommonAppDataFolder() {
  const char* env = std::getenv("PROGRAMDATA");
  return FromOsPath((env && *env) ? env : "/var/lib");
}

std::string HostSystemInfo::DocumentsFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return FromOsPath(dir.toStdString());
}

std::string HostSystemInfo::LogonUserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? size : 16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) != 0 || !result) return {};
  return FromOsPath(result->pw_name);
}

std::optional<std::string> HostSystemInfo::ComputerName() {
  char name[200] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::nullopt;
  return FromOsPath(name);
}

std::string HostSystemInfo::ProgramFile() {
  std::vector<char> buffer(4096);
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
