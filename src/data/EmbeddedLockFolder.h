// The embedded engine keeps its lock files in one folder shared by every process on the
// machine: $FIREBIRD_LOCK, else /tmp/firebird. A Firebird server installed beside it makes that
// folder its own (firebird:firebird 0770), where another user's engine cannot start.
#pragma once

#include <string>

namespace data {

// The engine's lock folder when FIREBIRD_LOCK is not set.
inline constexpr const char* kDefaultEngineLockFolder = "/tmp/firebird";

// Why FOLDER may not be trusted with the engine's lock files, whoever may work in it: it must be
// a real folder of root's, the Firebird server's user's or this user's, in which no one else may
// write (the server's group aside), below folders that others may not write in (a sticky /tmp
// aside), holding no symbolic link the engine could be made to write through. Empty when it may,
// or when it does not exist.
std::string LockFolderDistrust(const std::string& folder);

// Whether this user may keep the engine's lock files in FOLDER: it is trusted, may be read,
// written and entered, and so may the fb_init in it that every engine start opens. A folder that
// does not exist yet is usable by root only: root makes it as the server does, while any other
// user would make it their own and shut the server and everyone else out of it.
bool LockFolderUsable(const std::string& folder, std::string* why = nullptr);

// What preparing the engine's lock folder came to.
struct EngineLockFolder {
  std::string error;   // why the engine may not start (UTF-8); empty when it may
  std::string folder;  // the shared lock folder that was tried
  std::string note;    // a shared folder refused because it is not to be trusted; empty if none
};

// Before the first attachment and before any thread starts: when this user may not use the
// engine's lock folder, FIREBIRD_LOCK names one of the user's own (balance-check/firebird in the
// runtime folder, else in the cache folder; 0700). Run by root where the shared folder is
// missing, it makes it as the server would (0770, the server's user's). No database is shared
// without protection: in its SuperServer mode (the default) the engine holds an exclusive lock on
// each database file it opens, which keeps out every other process whatever its lock folder;
// configured otherwise, the engine gets no folder of its own.
EngineLockFolder PrepareEmbeddedLockFolder();

}  // namespace data
