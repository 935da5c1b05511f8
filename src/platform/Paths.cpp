/*
 * Path helpers for CP932 strings. LastSeparator walks the bytes and skips the byte after each lead
 * byte, so a 0x5C trail byte is never taken for a backslash. Splitting, joining and upper-casing
 * pick the separator from the path itself. The file-system checks convert to UTF-8 through OsPath
 * before calling stat, access or mkdir, and ForceFolder makes missing parents first, by recursion.
 */
#include "platform/Paths.h"

#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>

#include "platform/Cp932.h"

namespace platform {
namespace {

bool HasDrivePrefix(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// Position of the last byte equal to sep that is not the trail byte of a
// double-byte character (0x5C is a valid trail byte in CP932).
size_t LastSeparator(std::string_view p, char sep) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < p.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    // A lead byte takes the next byte with it, so that trail byte is never compared with sep.
    if (IsLeadByte(c)) {
      ++i;
    } else if (p[i] == sep) {
      found = i;
    }
  }
  return found;
}

}  // namespace

bool IsWindowsStylePath(std::string_view path) {
  // A drive prefix alone is enough: "C:data" is Windows-style though it has no backslash.
  return HasDrivePrefix(path) || LastSeparator(path, '\\') != std::string_view::npos;
}

char SeparatorFor(std::string_view folder) {
  return IsWindowsStylePath(folder) ? '\\' : '/';
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  out += SeparatorFor(folder);
  out += name;
  return out;
}

std::string UpperPath(std::string_view path) {
  return IsWindowsStylePath(path) ? UpperAscii(path) : std::string(path);
}

std::string ExtractFolder(std::string_view path) {
  // The separator comes from the whole path: "a/b\\c" is Windows-style, so only the backslash
  // splits it, giving "a/b".
  size_t pos = LastSeparator(path, SeparatorFor(path));
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos));
}

std::string ExtractFileName(std::string_view path) {
  size_t pos = LastSeparator(path, SeparatorFor(path));
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string StripExtension(std::string_view path) {
  // nameStart is where the file name begins, and a dot before it lies in a folder name:
  // "dir.v2/file" has nameStart 7 and its dot at 3, so it is kept whole.
  const size_t nameStart = path.size() - ExtractFileName(path).size();
  const size_t dot = path.rfind('.');
  return std::string(dot == std::string_view::npos || dot < nameStart ? path : path.substr(0, dot));
}

std::string OsPath(std::string_view cp932Path) {
  return Cp932ToUtf8(cp932Path);
}
std::string FromOsPath(std::string_view osPath) {
  return Utf8ToCp932(osPath);
}

bool FileExists(std::string_view cp932Path) {
  struct stat st;
  return !cp932Path.empty() && stat(OsPath(cp932Path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderWritable(std::string_view cp932Path) {
  return DirectoryExists(cp932Path) && access(OsPath(cp932Path).c_str(), W_OK | X_OK) == 0;
}

bool DirectoryExists(std::string_view cp932Path) {
  struct stat st;
  return !cp932Path.empty() && stat(OsPath(cp932Path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceFolder(std::string_view cp932Path) {
  std::string path(cp932Path);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (DirectoryExists(path)) return true;
  if (path.empty() || path == "/" || IsWindowsStylePath(path)) return false;
  std::string parent = ExtractFolder(path);
  // Parents are made first. An empty parent, as for a bare "logs", means the current folder, which
  // is not checked.
  if (!parent.empty() && !ForceFolder(parent)) return false;
  if (mkdir(OsPath(path).c_str(), 0777) == 0) return true;
  // Another process may make the folder between the check and mkdir; EEXIST counts as success only
  // when a folder now stands there.
  return errno == EEXIST && DirectoryExists(path);
}

}  // namespace platform
