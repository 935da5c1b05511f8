#include "platform/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/FileWrite.h"
#include "platform/UserFolders.h"

namespace platform {

std::string NamedLock::PathFor(const std::string& name) {
  const std::string runtime = RuntimeFolder();
  return (runtime.empty() ? std::string("/tmp") : runtime) + "/" + name + ".lock";
}

bool FlockHeldOn(const std::string& procLocks, dev_t device, ino_t inode) {
  std::istringstream lines(procLocks);
  std::string line;
  while (std::getline(lines, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:01:5678 0 EOF"; a "->" line waits for a lock.
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, id;
    if (!(fields >> number >> kind) || kind != "FLOCK") continue;
    if (!(fields >> mode >> access >> pid >> id)) continue;
    unsigned devMajor = 0, devMinor = 0;
    unsigned long long ino = 0;
    if (std::sscanf(id.c_str(), "%x:%x:%llu", &devMajor, &devMinor, &ino) != 3) continue;
    if (ino == inode && devMajor == major(device) && devMinor == minor(device)) return true;
  }
  return false;
}

namespace {

// For a file this process may not open (another user's): the kernel's lock list still tells.
bool HeldWithoutOpening(const std::string& path) {
  struct stat st;
  // A symbolic link in the lock's place is nobody's lock, whatever it points at.
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in("/proc/locks");
  std::stringstream list;
  list << in.rdbuf();
  return FlockHeldOn(list.str(), st.st_dev, st.st_ino);
}

}  // namespace

bool NamedLock::Exists(const std::string& name) {
  const std::string path = PathFor(name);
  // O_NONBLOCK: a FIFO in the lock's place must not hang the start.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT && errno != ELOOP && HeldWithoutOpening(path);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);  // a FIFO or device is nobody's lock
    return false;
  }
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // also drops the probe's own lock, if it got one
  return held;
}

NamedLock::Created NamedLock::Create(const std::string& name) {
  Created result;
  std::string path = PathFor(name);
  // A new lock file is made exclusively, and an existing one is never opened through a
  // symbolic link: a link planted in a shared folder must not make the tool create or lock its
  // target.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0644);
  if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_RDWR | kFlags);
  // Why creating failed is the error to tell (a read-only folder), not the fallback's.
  const int createError = errno;
  if (fd < 0 && errno != ELOOP) fd = open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) {
    const int error = errno == ENOENT ? createError : errno;
    result.heldElsewhere = error != ENOENT && error != ELOOP && HeldWithoutOpening(path);
    result.error = path + ": " + ErrorText(error);
    return result;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result.error = path + ": is not a regular file";
    close(fd);
    return result;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    result.heldElsewhere = errno == EWOULDBLOCK;
    result.error = path + ": " + std::strerror(errno);
    close(fd);
    return result;
  }
  result.lock.reset(new NamedLock(fd, std::move(path)));
  return result;
}

NamedLock::~NamedLock() {
  close(fd_);
}

}  // namespace platform
