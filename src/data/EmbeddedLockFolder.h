// The embedded engine keeps its lock files in one folder shared by every process on the
// machine: $FIREBIRD_LOCK, else /tmp/firebird. A Firebird server installed beside it makes that
// folder its own (firebird:firebird 0770), where another user's engine cannot start.
#pragma once

#include <string>

namespace data {

// The engine's lock folder when FIREBIRD_LOCK is not set.
inline constexpr const char* kDefaultEngineLockFolder = "/tmp/firebird";

// Whether this user may keep the engine's lock files in FOLDER: it may be read, written and
// entered, and so may the fb_init in it that every engine start opens. A folder that does not
// exist yet is usable by root only: the engine would make it as the server does, while any
// other user would make it their own and shut the server and everyone else out of it.
bool LockFolderUsable(const std::string& folder, std::string* why = nullptr);

// Before the first attachment and before any thread starts: when this user may not use the
// engine's lock folder, FIREBIRD_LOCK names one of the user's own (balance-check/firebird in the
// runtime folder, else in the cache folder; 0700). No database is shared without protection:
// in its SuperServer mode (the default) the engine holds an exclusive lock on each database
// file it opens, which keeps out every other process whatever its lock folder; configured
// otherwise, the engine gets no folder of its own. Empty when the engine may start, else why it
// may not (UTF-8).
std::string PrepareEmbeddedLockFolder();

}  // namespace data
