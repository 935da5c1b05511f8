// The running user's own folders (file-system names, UTF-8). A folder is trusted by its owner,
// never because the user can write there: each one is the user's own, no one else may write in
// it, and a step below a trusted folder is never a symbolic link to elsewhere.
#pragma once

#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

// $HOME, else the account's home directory; empty when neither is known.
std::string HomeDirectory();

// The user's runtime folder: $XDG_RUNTIME_DIR when it is absolute, a folder of this user's and
// closed to everyone else (0700, as the XDG base directories ask), else /run/user/UID on the same
// terms (a scheduled job or a service has no session variables, but the same folder); empty when
// there is none.
std::string RuntimeFolder();
// Fixes what RuntimeFolder answers for the rest of the process (empty: none), whatever
// XDG_RUNTIME_DIR says later: the program entry keeps the tool's choice before it hands the
// libraries a folder of their own in that variable. Until then (and in tests) the environment
// tells.
void KeepRuntimeFolder(const std::string& folder);
// For libraries that need a private runtime folder (Qt) where the user has none:
// balance-check/runtime in the cache folder, made the user's own and closed to others (0700);
// empty when there is no folder of the user's to make it in.
std::string PrivateRuntimeFolder();

// The user's cache folder and the steps below it that the tool may make: $XDG_CACHE_HOME when it
// is absolute and the user's own, else $HOME with ".cache"; no folder without a home.
struct FolderBase {
  std::string folder;              // empty: none
  std::vector<std::string> steps;  // made below it, each the user's own
};
FolderBase CacheFolder();

// The user's state folder for the tool, $XDG_STATE_HOME/balance-check (absolute, the user's own),
// else ~/.local/state/balance-check; empty when neither may be trusted. The steps that exist are
// checked (real folders, the user's own, no one else may write); the others are made when first
// needed, below a folder that only the user may write in.
std::string StateFolder();

// A setting of the environment that names a folder of the user's, and why it is not followed.
struct RefusedFolder {
  std::string variable;      // "XDG_RUNTIME_DIR"
  std::string why;           // "rt: not an absolute path"
  std::string Line() const;  // in the run's language
};

// The settings of the environment that name the user's folders but are not followed; empty when
// all are (or are unset).
std::vector<RefusedFolder> RefusedUserFolders();

// Whether users other than the owner may write in a folder of that status: everyone may, or its
// group may and is none of the trusted groups.
bool OthersMayWrite(const struct stat& st, std::initializer_list<gid_t> trustedGroups);

// Makes STEPS below BASE, one after another, where they are missing, and leaves the last a real
// folder of this user's that only this user may enter (0700); a step is never followed through a
// symbolic link and never another user's. BASE itself must be the user's own and not writable by
// others. The folder made; empty with WHY when it cannot be.
std::string OwnFolderBelow(const std::string& base, const std::vector<std::string>& steps,
                           std::string* why);

}  // namespace platform
