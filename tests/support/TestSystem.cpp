/*
 * Implements the scratch folders, the small disk, the file helpers, the scoped environment
 * variable and the lock turn shared between processes. Each class ties a system resource to its
 * object's life: the constructor takes it and the destructor gives it back, ignoring errors there.
 * SmallDisk sits on a TempDir, so its tmpfs is mounted on a fresh folder and unmounted in the
 * destructor body, before that folder is removed.
 */
#include "support/TestSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testsupport {

SharedToolLockTurn::SharedToolLockTurn() {
  // O_NOFOLLOW refuses a symbolic link at the fixed path in /tmp; O_CLOEXEC keeps the descriptor,
  // and with it the lock, out of programs started from the tests.
  fd_ = open(kPath, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) throw std::runtime_error(std::string("cannot open ") + kPath);
  // Blocks until no other holder has the lock, starting the wait again when a signal interrupts
  // it.
  while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

SharedToolLockTurn::~SharedToolLockTurn() {
  // Closing the descriptor drops the flock lock.
  close(fd_);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bc-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Through error_code, so a folder already gone or not removable does not throw from the
  // destructor.
  std::filesystem::remove_all(path_, ec);
}

SmallDisk::SmallDisk(int kilobytes) {
  // Only root may mount; otherwise mounted_ stays false and Mounted() tells the test to skip.
  if (geteuid() != 0) return;
  const std::string command = "mount -t tmpfs -o size=" + std::to_string(kilobytes) +
                              "k,mode=0777 tmpfs '" + dir_.path() + "' 2>/dev/null";
  // kilobytes 256 gives size=256k; a failing mount also leaves mounted_ false.
  mounted_ = std::system(command.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // A lazy unmount (-l) detaches the file system even while files on it are still open; its result
  // is discarded.
  if (mounted_) (void)!std::system(("umount -l '" + dir_.path() + "'").c_str());
}

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename());
  }
  // directory_iterator gives no fixed order, so the names are sorted before being compared.
  std::sort(names.begin(), names.end());
  return names;
}

void SmallDisk::Fill() const {
  {
    std::ofstream filler(dir_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Writes 4096-byte blocks, each flushed, until a write or a flush fails on the full disk.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
           filler.flush()) {
    }
  }
  std::ofstream rest(dir_ / "filler-rest", std::ios::binary);
  // Then single bytes into a second file, to take the last space that is smaller than a block.
  while (rest.put('x') && rest.flush()) {
  }
}

void SmallDisk::Unfill() const {
  std::error_code ec;
  // Through error_code, so a file that Fill never made is not an error.
  std::filesystem::remove(dir_ / "filler", ec);
  std::filesystem::remove(dir_ / "filler-rest", ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Checked after the write, so a short write on a full disk throws as well.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that does not open gives no bytes, and the result is empty.
  bytes << in.rdbuf();
  return bytes.str();
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // Remembers any previous value, so the destructor can tell a variable that was set from one that
  // was not.
  if (const char* old = std::getenv(name)) old_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace testsupport
