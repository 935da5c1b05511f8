#include "platform/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string NamedLock::PathFor(const std::string& name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = (dir && *dir) ? dir : "/tmp";
  return folder + "/" + name + ".lock";
}

bool NamedLock::Exists(const std::string& name) {
  int fd = open(PathFor(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // also drops the probe's own lock, if it got one
  return held;
}

NamedLock::Created NamedLock::Create(const std::string& name) {
  Created result;
  std::string path = PathFor(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = path + ": " + std::strerror(errno);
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
