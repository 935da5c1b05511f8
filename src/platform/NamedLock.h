// Named locks standing in for named mutexes: an advisory lock (flock) on
// NAME.lock in the user's runtime folder ($XDG_RUNTIME_DIR, else /run/user/UID when it is the
// user's), or /tmp/NAME.lock when there is none.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace platform {

class NamedLock {
 public:
  // The lock file of a name (a file-system path, UTF-8).
  static std::string PathFor(const std::string& name);

  // "Open an existing one": the file exists and another holder keeps it locked. A file the
  // process may not open (another user's) is looked up in the kernel's list of locks.
  static bool Exists(const std::string& name);

  struct Created;
  // Creates the file and holds an exclusive lock on it until destruction.
  static Created Create(const std::string& name);

  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  const std::string& Path() const { return path_; }

 private:
  NamedLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// Whether the kernel's lock list (the text of /proc/locks) holds a flock on the file.
bool FlockHeldOn(const std::string& procLocks, dev_t device, ino_t inode);

struct NamedLock::Created {
  std::unique_ptr<NamedLock> lock;  // empty when the lock could not be taken
  bool heldElsewhere = false;       // another holder has it
  std::string error;                // why it could not be taken
};

}  // namespace platform
