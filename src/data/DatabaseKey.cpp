/*
 * Turns a database name into an identity key. A file that this machine's file system reaches is
 * keyed by device and inode, so differently spelled paths to one file agree. Failing that, the key
 * is its normalized path, prefixed with the lower-cased host when the server is elsewhere.
 * IsThisMachine decides whether a server shares this file system.
 */
#include "data/DatabaseKey.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "platform/Paths.h"

namespace data {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A path without "." and ".." steps and doubled separators; absolute when it is local.
std::string NormalPath(const std::string& osPath, bool local) {
  std::filesystem::path path(osPath);
  if (local) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (!error) path = absolute;
  }
  std::string text = path.lexically_normal().generic_string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string FileKey(const std::string& osPath) {
  struct stat st;
  // A missing or unreadable file gives an empty key, and DatabaseKey then falls back to a path
  // key.
  if (stat(osPath.c_str(), &st) != 0) return {};
  return "file:" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

}  // namespace

bool IsThisMachine(const std::string& host) {
  // "host/port" names a port of the host.
  const std::string name = Lower(host.substr(0, host.find('/')));
  if (name == "localhost" || name == "::1" || name == "[::1]" || name.rfind("127.", 0) == 0) {
    return true;
  }
  char own[256] = {};
  // One byte is held back, so the zeroed buffer stays terminated even if the name is truncated.
  if (gethostname(own, sizeof own - 1) != 0) return false;
  return !name.empty() && name == Lower(own);
}

std::string DatabaseKey(uint8_t connectMode, const std::string& host, const std::string& folder,
                        const std::string& file) {
  const std::string name = DatabaseNameFor(connectMode, host, folder, file);
  const bool onServer = connectMode != core::kConnectLocal && host != "127.0.0.1";
  // On a server the name is host, colon, path, so skipping the host and the colon leaves the path.
  const std::string osPath = platform::OsPath(onServer ? name.substr(host.size() + 1) : name);
  if (!onServer || IsThisMachine(host)) {
    const std::string key = FileKey(osPath);
    if (!key.empty()) return key;
  }
  if (!onServer) return "path:" + NormalPath(osPath, true);
  return "server:" + Lower(host) + ":" + NormalPath(osPath, false);
}

}  // namespace data
