/*
 * Finds the user's own folders and checks them in layers. NotUsersOwn judges the owner and the
 * write bits. BaseProblem also wants an absolute path to an existing folder, following links, and
 * StepsProblem checks each existing step below a base without following links. The finders try an
 * environment variable, then a place under the home, and answer empty when the checks fail.
 * OwnFolderBelow makes the missing steps relative to descriptors opened with O_NOFOLLOW and judges
 * each opened step by fstat. Once KeepRuntimeFolder has set keptRuntime, RuntimeFolder answers
 * that value.
 */
#include "platform/UserFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/FileWrite.h"
#include "platform/Language.h"

namespace platform {

std::string RefusedFolder::Line() const {
  return Tf("{1} is not used: {2}", {variable, why});
}

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Why a folder's status is not that of the user's own that no one else may write in.
std::string NotUsersOwn(const struct stat& st, const std::string& path) {
  if (st.st_uid != geteuid()) return Tf("{1}: belongs to another user", {path});
  // The effective group counts as trusted, so a folder that only the user's own effective group
  // may write in passes.
  if (OthersMayWrite(st, {getegid()})) return Tf("{1}: other users may write in it", {path});
  return {};
}

// Why PATH (followed) is no folder of this user's that only the user may write in; with
// closedToOthers, that no one else may even enter (the runtime folder: the XDG base directories
// ask for 0700).
std::string BaseProblem(const std::string& path, bool closedToOthers = false) {
  if (path.empty() || path.front() != '/') return Tf("{1}: not an absolute path", {path});
  struct stat st;
  // stat follows links, so a base may be a symbolic link, judged by the folder it points to.
  if (stat(path.c_str(), &st) != 0) return path + ": " + ErrorText(errno);
  if (!S_ISDIR(st.st_mode)) return Tf("{1}: not a folder", {path});
  std::string why = NotUsersOwn(st, path);
  // Mode 0711 gives 0711 & 077 = 011, which is refused; only 0700 passes.
  if (why.empty() && closedToOthers && (st.st_mode & 077) != 0) {
    why = Tf("{1}: other users may enter it (it must be 0700)", {path});
  }
  return why;
}

std::string RuntimeProblem(const std::string& path) {
  return BaseProblem(path, true);
}

// Why the existing steps of FOLDER below BASE are not each a real folder of the user's own.
std::string StepsProblem(std::string folder, const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    folder += "/" + step;
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0)
      return errno == ENOENT ? "" : folder + ": " + ErrorText(errno);
    // lstat refuses a link even when it points to a folder of the user's.
    if (S_ISLNK(st.st_mode)) return Tf("{1}: a symbolic link", {folder});
    if (!S_ISDIR(st.st_mode)) return Tf("{1}: not a folder", {folder});
    const std::string why = NotUsersOwn(st, folder);
    if (!why.empty()) return why;
  }
  return {};
}

std::string StateProblem(const std::string& base, const std::vector<std::string>& steps) {
  const std::string why = BaseProblem(base);
  return why.empty() ? StepsProblem(base, steps) : why;
}

}  // namespace

bool OthersMayWrite(const struct stat& st, std::initializer_list<gid_t> trustedGroups) {
  // Write for everyone always fails. Group write fails only for an untrusted group: 0775 passes
  // with the group in trustedGroups and fails with any other.
  if (st.st_mode & S_IWOTH) return true;
  if (!(st.st_mode & S_IWGRP)) return false;
  return std::find(trustedGroups.begin(), trustedGroups.end(), st.st_gid) == trustedGroups.end();
}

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

namespace {
// Set once, by the program entry before its threads start.
std::optional<std::string> keptRuntime;
}  // namespace

void KeepRuntimeFolder(const std::string& folder) {
  keptRuntime = folder;
}

std::string PrivateRuntimeFolder() {
  const FolderBase cache = CacheFolder();
  if (cache.folder.empty()) return {};
  std::vector<std::string> steps = cache.steps;
  steps.push_back("balance-check");
  // With $HOME this gives home/.cache/balance-check/runtime; with XDG_CACHE_HOME it gives that
  // folder/balance-check/runtime.
  steps.push_back("runtime");
  return OwnFolderBelow(cache.folder, steps, nullptr);
}

std::string RuntimeFolder() {
  // Once kept, even an empty folder is the answer.
  if (keptRuntime) return *keptRuntime;
  const std::string env = Env("XDG_RUNTIME_DIR");
  if (!env.empty() && RuntimeProblem(env).empty()) return env;
  const std::string session = "/run/user/" + std::to_string(geteuid());
  struct stat st;
  // lstat refuses a /run/user/UID that is itself a link; RuntimeProblem then asks for the owner
  // and 0700.
  if (lstat(session.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && RuntimeProblem(session).empty()) {
    return session;
  }
  return {};
}

FolderBase CacheFolder() {
  const std::string env = Env("XDG_CACHE_HOME");
  if (!env.empty() && BaseProblem(env).empty()) return {env, {}};
  const std::string home = HomeDirectory();
  if (home.empty() || !BaseProblem(home).empty()) return {};
  return {home, {".cache"}};
}

std::string StateFolder() {
  const std::string env = Env("XDG_STATE_HOME");
  // Only the steps that exist are checked, so a missing balance-check still gives the path.
  if (!env.empty() && StateProblem(env, {"balance-check"}).empty()) return env + "/balance-check";
  const std::string home = HomeDirectory();
  const std::vector<std::string> steps = {".local", "state", "balance-check"};
  if (home.empty() || !StateProblem(home, steps).empty()) return {};
  return home + "/.local/state/balance-check";
}

std::vector<RefusedFolder> RefusedUserFolders() {
  std::vector<RefusedFolder> refused;
  auto tell = [&refused](const char* name, const std::string& why) {
    // Only settings with a reason are recorded, and unset variables are not looked at.
    if (!why.empty()) refused.push_back({name, why});
  };
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  if (!runtime.empty()) tell("XDG_RUNTIME_DIR", RuntimeProblem(runtime));
  const std::string state = Env("XDG_STATE_HOME");
  if (!state.empty()) tell("XDG_STATE_HOME", StateProblem(state, {"balance-check"}));
  const std::string cache = Env("XDG_CACHE_HOME");
  if (!cache.empty()) tell("XDG_CACHE_HOME", BaseProblem(cache));
  return refused;
}

std::string OwnFolderBelow(const std::string& base, const std::vector<std::string>& steps,
                           std::string* why) {
  const std::string problem = BaseProblem(base);
  if (!problem.empty()) {
    if (why) *why = problem;
    return {};
  }
  // fd walks down the steps: each step is made and opened inside the folder already opened, not by
  // resolving the whole name again.
  int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string folder = base;
  std::string error = fd < 0 ? base + ": " + ErrorText(errno) : "";
  for (size_t i = 0; error.empty() && i < steps.size(); ++i) {
    const std::string& step = steps[i];
    folder += "/" + step;
    const bool last = i + 1 == steps.size();
    // An existing step is kept, and it is checked below like one just made.
    if (mkdirat(fd, step.c_str(), 0700) != 0 && errno != EEXIST) {
      error = folder + ": " + ErrorText(errno);
      break;
    }
    // Opened without following a link: a link planted in its place is not the user's folder.
    const int next = openat(fd, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The parent's descriptor is closed once the child is opened or has failed, so at most one
    // descriptor is held at a time.
    close(fd);
    fd = next;
    struct stat st;
    if (fd < 0) {
      error = folder + ": " +
              (errno == ELOOP || errno == ENOTDIR ? std::string(T("a symbolic link or no folder"))
                                                  : ErrorText(errno));
    } else if (fstat(fd, &st) != 0) {
      error = folder + ": " + ErrorText(errno);
    } else if (!last) {
      // A step before the last must be the user's own and closed to others' writing; its mode is
      // left as it is.
      error = NotUsersOwn(st, folder);
    } else if (st.st_uid != geteuid()) {
      error = Tf("{1}: belongs to another user", {folder});
    } else if ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
      error = folder + ": " + ErrorText(errno);
    }
  }
  if (fd >= 0) close(fd);
  if (!error.empty()) {
    if (why) *why = error;
    return {};
  }
  // The answer is base with "/step" added for each step, or base itself when there are no steps.
  return folder;
}

}  // namespace platform
