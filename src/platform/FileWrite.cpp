/*
 * Thin POSIX output helpers: whole-file writes go to the WholeFile routines, descriptor writes
 * loop until every byte is out, and error numbers become untranslated text.
 */
#include "platform/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/WholeFile.h"

namespace platform {

std::string ErrorText(int error) {
  // ELOOP gets its own wording; other numbers take glibc's untranslated description, or "error N"
  // when it has none.
  if (error == ELOOP) return "is a symbolic link";
  const char* text = strerrordesc_np(error);
  return text ? text : "error " + std::to_string(error);
}

std::string WriteWholeFile(const std::string& osPath, const std::string& bytes, bool append) {
  return append ? AppendWhole(osPath, bytes) : WriteFileWhole(osPath, bytes);
}

std::string WriteToDescriptor(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as EIO, so the loop cannot spin without progress.
    if (n <= 0) return ErrorText(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  return {};
}

void ReserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

void RemovePartialOutput(const std::string& osPath) {
  struct stat st;
  // lstat does not follow a link, so a symbolic link named as the output is left in place.
  if (lstat(osPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(osPath.c_str());
}

}  // namespace platform
