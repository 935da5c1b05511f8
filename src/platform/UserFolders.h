// The running user's own folders (file-system names, UTF-8).
#pragma once

#include <string>

namespace platform {

// $HOME, else the account's home directory; empty when neither is known.
std::string HomeDirectory();

// The user's runtime folder: $XDG_RUNTIME_DIR, else /run/user/UID when it exists as a folder of
// this user's (a scheduled job or a service has no session variables, but the same folder);
// empty when there is none.
std::string RuntimeFolder();

// The user's cache folder: $XDG_CACHE_HOME (absolute), else $HOME/.cache; empty without a home.
std::string CacheFolder();

// Makes FOLDER (and its missing parents) and leaves FOLDER a real folder of this user's that
// only this user may enter (0700). Empty when it is, else why not.
std::string PrivateFolder(const std::string& folder);

}  // namespace platform
