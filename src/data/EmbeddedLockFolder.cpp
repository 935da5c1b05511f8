#include "data/EmbeddedLockFolder.h"

#include <fcntl.h>
#include <firebird/Interface.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/FileWrite.h"
#include "platform/UserFolders.h"

namespace data {

namespace {

// Whether this user (its effective ids) may use the path as MODE asks; why not, when not.
bool Accessible(const std::string& path, int mode, std::string* why) {
  if (faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return true;
  if (why) *why = path + ": " + platform::ErrorText(errno);
  return false;
}

// The engine's ServerMode as firebird.conf sets it, in lower case; empty for the default.
// Read through the client library, which fixes its lock folder at the same time: only after
// FIREBIRD_LOCK is set.
std::string ConfiguredServerMode() {
  Firebird::IMaster* master = Firebird::fb_get_master_interface();
  if (!master) return {};
  Firebird::IFirebirdConf* conf = master->getConfigManager()->getFirebirdConf();
  if (!conf) return {};
  const char* value = conf->asString(conf->getKey("ServerMode"));
  std::string mode = value ? value : "";
  conf->release();
  std::transform(mode.begin(), mode.end(), mode.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return mode;
}

}  // namespace

bool LockFolderUsable(const std::string& folder, std::string* why) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT && geteuid() == 0) return true;
    if (why) *why = folder + ": " + platform::ErrorText(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (why) *why = folder + ": not a folder";
    return false;
  }
  if (!Accessible(folder, R_OK | W_OK | X_OK, why)) return false;
  const std::string init = folder + "/fb_init";
  return access(init.c_str(), F_OK) != 0 || Accessible(init, R_OK | W_OK, why);
}

std::string PrepareEmbeddedLockFolder() {
  const char* configured = std::getenv("FIREBIRD_LOCK");
  const std::string shared = configured && *configured ? configured : kDefaultEngineLockFolder;
  std::string why;
  if (LockFolderUsable(shared, &why)) return {};
  std::string base = platform::RuntimeFolder();
  if (base.empty()) base = platform::CacheFolder();
  const std::string head =
      "the database engine's lock folder is not usable by this user (" + why + ")";
  if (base.empty()) return head + ", and there is no folder of the user's for one of its own";
  const std::string own = base + "/balance-check/firebird";
  const std::string unmade = platform::PrivateFolder(own);
  if (!unmade.empty()) return head + ", and no folder of its own could be made: " + unmade;
  setenv("FIREBIRD_LOCK", own.c_str(), 1);
  const std::string mode = ConfiguredServerMode();
  if (mode.empty() || mode == "super" || mode == "threadeddedicated") return {};
  return head + ", and with ServerMode = " + mode +
         " in firebird.conf the engine shares databases through that folder: a folder of its "
         "own would not keep other processes out";
}

}  // namespace data
