/*
 * Builds "<folder>/<prefix>XXXXXX" in CP932 and converts it to UTF-8. mkstemp replaces the Xs and
 * creates the file in one step. The descriptor is closed at once, and the filled-in name is turned
 * back into CP932.
 */
#include "platform/TempFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/Paths.h"

namespace platform {

std::string UniqueTempFileName(const std::string& folder, const std::string& prefix) {
  std::string dir = folder;
  if (dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    dir = FromOsPath((tmp && *tmp) ? tmp : "/tmp");
  }
  std::string pattern = OsPath(JoinPath(dir, prefix + "XXXXXX"));
  // mkstemp writes into its argument, so it gets a writable copy ending in NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error(pattern + ": " + std::strerror(errno));
  close(fd);
  return FromOsPath(name.data());
}

}  // namespace platform
