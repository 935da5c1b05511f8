/*
 * Opens a command-line file without waiting on a FIFO and rejects anything but a regular file. It
 * keeps the descriptor open for the object's life, so a /proc/self/fd name stays valid.
 */
#include "platform/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Paths.h"

namespace platform {

std::optional<InputFile> InputFile::Open(const std::string& osName, std::string& error) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = open(osName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    close(fd);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
    close(fd);
    return std::nullopt;
  }
  std::string name = FromOsPath(osName);
  // When the name does not survive the round trip to CP932 and back, descriptor 5 yields
  // "/proc/self/fd/5".
  if (OsPath(name) != osName) name = "/proc/self/fd/" + std::to_string(fd);
  return InputFile(fd, std::move(name));
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(other.fd_), cp932Name_(std::move(other.cp932Name_)) {
  // Marks the source empty, so only one destructor closes the descriptor.
  other.fd_ = -1;
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace platform
