/*
 * Loads an INI file for reading: Open reads at most kMaxBytes from a regular file and hands the
 * text to Parse, which keeps every KEY=VALUE line as an entry under its upper-cased section;
 * ReadString then scans those entries.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Cp932.h"
#include "platform/FileWrite.h"
#include "platform/Paths.h"

namespace platform {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

IniFile::Opened IniFile::Open(const std::string& cp932Path) {
  Opened opened;
  // O_NONBLOCK: a FIFO in the file's place must not hang the start.
  const int fd = open(OsPath(cp932Path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Only ENOENT counts as missing; any other failure, such as EACCES, marks the file as present
    // but unreadable.
    opened.exists = errno != ENOENT;
    if (opened.exists) opened.error = ErrorText(errno);
    return opened;
  }
  opened.exists = true;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    opened.error = ErrorText(errno);
  } else if (S_ISDIR(st.st_mode)) {
    opened.error = "is a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    opened.error = "is not a regular file";
  }
  if (!opened.error.empty()) {
    close(fd);
    return opened;
  }
  // A configuration file is a few kilobytes: what lies beyond the cap is not read, so a huge
  // file cannot take the machine's memory.
  std::string text(kMaxBytes, '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      opened.error = ErrorText(errno);
      close(fd);
      return opened;
    }
    // End of file came before the cap; a file longer than kMaxBytes is cut at the cap without any
    // error.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(done);
  opened.file = Parse(text);
  return opened;
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  std::string section;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line with no newline is taken whole and empties the text.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';') continue;
    if (trimmed.front() == '[') {
      // Without a closing bracket the rest of the line is the name: "[ main" gives section "MAIN".
      size_t close = trimmed.find(']');
      section = UpperAscii(TrimBlanks(
          trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
      continue;
    }
    // The equals sign is sought in the untrimmed line, and lines before any header go under the
    // empty section; only the key is trimmed, so "Key = v " stores key "KEY" and value " v ".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    ini.entries_.push_back(
        {section, UpperAscii(TrimBlanks(line.substr(0, eq))), std::string(line.substr(eq + 1))});
  }
  return ini;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  std::string s = UpperAscii(section);
  std::string k = UpperAscii(key);
  // A linear scan where the first matching entry wins, so a repeated key keeps its earliest value.
  for (const Entry& e : entries_) {
    if (e.section == s && e.key == k) return e.value;
  }
  return std::string(defaultValue);
}

}  // namespace platform
