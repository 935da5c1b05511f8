#include "platform/UserFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/FileWrite.h"

namespace platform {

std::string HomeDirectory() {
  const char* env = std::getenv("HOME");
  if (env && *env) return env;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? size : 16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &result) != 0 || !result ||
      !result->pw_dir) {
    return {};
  }
  return result->pw_dir;
}

std::string RuntimeFolder() {
  const char* env = std::getenv("XDG_RUNTIME_DIR");
  if (env && *env) return env;
  const std::string session = "/run/user/" + std::to_string(geteuid());
  struct stat st;
  if (lstat(session.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
    return session;
  }
  return {};
}

std::string CacheFolder() {
  const char* env = std::getenv("XDG_CACHE_HOME");
  if (env && *env == '/') return env;
  const std::string home = HomeDirectory();
  return home.empty() ? std::string() : home + "/.cache";
}

std::string PrivateFolder(const std::string& folder) {
  std::error_code ignored;  // a parent that cannot be made shows in the mkdir below
  std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ignored);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return folder + ": " + ErrorText(errno);
  // Opened without following a link: a link planted in its place is not this user's folder.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return folder + ": " + ErrorText(errno);
  struct stat st;
  std::string why;
  if (fstat(fd, &st) != 0) {
    why = folder + ": " + ErrorText(errno);
  } else if (st.st_uid != geteuid()) {
    why = folder + ": belongs to another user";
  } else if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    why = folder + ": " + ErrorText(errno);
  }
  close(fd);
  return why;
}

}  // namespace platform
