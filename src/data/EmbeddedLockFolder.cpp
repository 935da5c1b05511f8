#include "data/EmbeddedLockFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <firebird/Interface.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/FileWrite.h"
#include "platform/Language.h"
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

// The Firebird server's account, when the machine has one.
struct ServerAccount {
  bool known = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

ServerAccount FirebirdAccount() {
  std::vector<char> buffer(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (getpwnam_r("firebird", &pw, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return {true, found->pw_uid, found->pw_gid};
}

bool TrustedOwner(uid_t uid, const ServerAccount& server) {
  return uid == 0 || uid == geteuid() || (server.known && uid == server.uid);
}

std::string OwnerName(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_name;
  }
  return platform::Tf("user {1}", {std::to_string(uid)});
}

// Whether users other than the folder's trusted owners may write in it: everyone, or a group
// that is neither root's, the server's nor this user's own.
bool OthersWrite(const struct stat& st, const ServerAccount& server) {
  const gid_t own = st.st_uid == geteuid() ? getegid() : 0;
  return platform::OthersMayWrite(st, {0, server.known ? server.gid : 0, own});
}

// Why a folder above the lock folder lets others move what is below it: it is not a trusted
// user's, or others may write in it without the sticky bit that keeps their hands off the
// entries of others.
std::string AncestorDistrust(const std::string& folder, const ServerAccount& server) {
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return folder + ": " + platform::ErrorText(errno);
  std::string path = real;
  free(real);
  for (;;) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return path + ": " + platform::ErrorText(errno);
    if (!TrustedOwner(st.st_uid, server)) {
      return platform::Tf("{1}: belongs to {2}", {path, OwnerName(st.st_uid)});
    }
    if (OthersWrite(st, server) && !(st.st_mode & S_ISVTX))
      return platform::Tf("{1}: other users may write in it", {path});
    if (path == "/") return {};
    const size_t slash = path.find_last_of('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

// A symbolic link among the folder's entries, which the engine would open and write through.
std::string PlantedLink(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};  // what cannot be read is told by the access checks
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return {};
  }
  std::string found;
  while (const dirent* entry = readdir(dir)) {
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      found = platform::Tf("{1}: holds a symbolic link, {2}", {folder, entry->d_name});
      break;
    }
  }
  closedir(dir);
  return found;
}

// Root makes a missing shared folder as the server does, so that nobody else can make it first
// and plant links in it: 0770, the server's account's.
void MakeSharedFolder(const std::string& folder, const ServerAccount& server) {
  if (mkdir(folder.c_str(), 0770) != 0) return;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (server.known) (void)!fchown(fd, server.uid, server.gid);
  fchmod(fd, 0770);
  close(fd);
}

std::string Distrust(const std::string& folder, const ServerAccount& server) {
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0) {
    return errno == ENOENT ? std::string() : folder + ": " + platform::ErrorText(errno);
  }
  if (S_ISLNK(st.st_mode)) return platform::Tf("{1}: a symbolic link", {folder});
  if (!S_ISDIR(st.st_mode)) return platform::Tf("{1}: not a folder", {folder});
  if (!TrustedOwner(st.st_uid, server)) {
    return platform::Tf("{1}: belongs to {2}, not to root, the Firebird server or this user",
                        {folder, OwnerName(st.st_uid)});
  }
  if (OthersWrite(st, server)) return platform::Tf("{1}: other users may write in it", {folder});
  const size_t slash = folder.find_last_of('/');
  const std::string parent =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
  std::string why = AncestorDistrust(parent, server);
  if (why.empty()) why = PlantedLink(folder);
  return why;
}

// Why this user may not work in a trusted FOLDER; empty when it may.
std::string AccessProblem(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT && geteuid() == 0) return {};
    return folder + ": " + platform::ErrorText(errno);
  }
  std::string why;
  if (!Accessible(folder, R_OK | W_OK | X_OK, &why)) return why;
  const std::string init = folder + "/fb_init";
  if (access(init.c_str(), F_OK) == 0) Accessible(init, R_OK | W_OK, &why);
  return why;
}

}  // namespace

std::string LockFolderDistrust(const std::string& folder) {
  return Distrust(folder, FirebirdAccount());
}

bool LockFolderUsable(const std::string& folder, std::string* why) {
  std::string problem = LockFolderDistrust(folder);
  if (problem.empty()) problem = AccessProblem(folder);
  if (why && !problem.empty()) *why = problem;
  return problem.empty();
}

EngineLockFolder PrepareEmbeddedLockFolder() {
  EngineLockFolder result;
  const char* configured = std::getenv("FIREBIRD_LOCK");
  const std::string shared = configured && *configured ? configured : kDefaultEngineLockFolder;
  result.folder = shared;
  const ServerAccount server = FirebirdAccount();
  if (geteuid() == 0) MakeSharedFolder(shared, server);
  const std::string distrust = Distrust(shared, server);
  const std::string why = distrust.empty() ? AccessProblem(shared) : distrust;
  if (why.empty()) return result;
  if (!distrust.empty()) {
    result.note = platform::Tf(
        "the database engine's lock folder is not used, as it is not to be trusted ({1}): the "
        "engine works in a folder of the user's own",
        {distrust});
  }
  std::vector<std::string> steps = {"balance-check", "firebird"};
  std::string base = platform::RuntimeFolder();
  if (base.empty()) {
    platform::FolderBase cache = platform::CacheFolder();
    base = cache.folder;
    steps.insert(steps.begin(), cache.steps.begin(), cache.steps.end());
  }
  const std::string head =
      platform::Tf("the database engine's lock folder is not usable by this user ({1})", {why});
  if (base.empty()) {
    result.error =
        platform::Tf("{1}, and there is no folder of the user's for one of its own", {head});
    return result;
  }
  std::string unmade;
  const std::string own = platform::OwnFolderBelow(base, steps, &unmade);
  if (own.empty()) {
    result.error = platform::Tf("{1}, and no folder of its own could be made: {2}", {head, unmade});
    return result;
  }
  setenv("FIREBIRD_LOCK", own.c_str(), 1);
  const std::string mode = ConfiguredServerMode();
  if (mode.empty() || mode == "super" || mode == "threadeddedicated") return result;
  result.error = platform::Tf(
      "{1}, and with ServerMode = {2} in firebird.conf the engine shares databases through that "
      "folder: a folder of its own would not keep other processes out",
      {head, mode});
  return result;
}

}  // namespace data
