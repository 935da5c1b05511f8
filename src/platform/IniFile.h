// A read-only Windows INI file in CP932: [SECTION] headers and KEY=VALUE lines.
// Section and key names match without regard to letter case; a missing key
// reads as empty; values stand as written (only the line break is removed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
 public:
  struct Opened;
  // Reads the file's first kMaxBytes. A missing file is told apart from one that is there but
  // cannot be read or is no regular file (a folder, a FIFO, a device, a link loop): such a file
  // is never taken as missing, and a FIFO or device is never waited on.
  static Opened Open(const std::string& cp932Path);
  static constexpr size_t kMaxBytes = 1 << 20;
  static IniFile Parse(std::string_view text);

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue = {}) const;

 private:
  struct Entry {
    std::string section;  // upper-cased
    std::string key;      // upper-cased
    std::string value;
  };
  std::vector<Entry> entries_;
};

struct IniFile::Opened {
  bool exists = false;
  std::string error;  // why a file that is there cannot be read (English); empty if it was read
  IniFile file;
};

}  // namespace platform
