// A file named on a command line, as the bytes given: checked to be a regular file and kept
// open, so that the engine's CP932 names reach it even when those bytes are no UTF-8.
#pragma once

#include <optional>
#include <string>

namespace platform {

class InputFile {
 public:
  // Empty, with the reason in error, when the name is not a readable regular file (missing,
  // a folder, a FIFO or a device).
  static std::optional<InputFile> Open(const std::string& osName, std::string& error);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  ~InputFile();

  // Its name in CP932: the name itself when it survives the conversion, else the name of the
  // open descriptor (/proc/self/fd/N).
  const std::string& Cp932Name() const { return cp932Name_; }

 private:
  InputFile(int fd, std::string cp932Name) : fd_(fd), cp932Name_(std::move(cp932Name)) {}
  int fd_;
  std::string cp932Name_;
};

}  // namespace platform
