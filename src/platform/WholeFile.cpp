#include "platform/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/FileWrite.h"

namespace platform {
namespace {

// The process's file-creation mask, read once without changing it (umask() would, for every
// thread); the programs never change it.
mode_t ReadCreationMask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

mode_t CreationMask() {
  static const mode_t mask = ReadCreationMask();
  return mask;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether NAME is made as this tool's temporary files are: "." NAME "~" and the six characters
// mkstemp puts in.
bool LooksTemporary(const std::string& name) {
  if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '~') return false;
  return std::all_of(name.end() - 6, name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Whether the temporary file NAME was made for the output OUTPUT.
bool TemporaryOf(const std::string& name, const std::string& output) {
  return name.size() == output.size() + 8 && name.compare(1, output.size(), output) == 0;
}

// Removes NAME in the folder when it is the user's own regular file that no live writer holds
// locked (a writer locks its file from its making to its rename).
void RemoveIfLeft(int dirFd, const std::string& name) {
  const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held, named;
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
      flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
    unlinkat(dirFd, name.c_str(), 0);
  }
  close(fd);
}

}  // namespace

void LeftTemporaries::RemoveFor(const std::string& osPath) {
  const std::string folder = FolderOf(osPath), output = NameOf(osPath);
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  auto listed = listed_.find(folder);
  if (listed == listed_.end()) {
    // Read once: what killed runs left was there before this run wrote anything.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        if (LooksTemporary(entry->d_name)) names.emplace_back(entry->d_name);
      }
      closedir(dir);
    }
    listed = listed_.emplace(folder, std::move(names)).first;
  }
  std::vector<std::string>& names = listed->second;
  for (auto it = names.begin(); it != names.end();) {
    if (TemporaryOf(*it, output)) {
      RemoveIfLeft(dirFd, *it);
      it = names.erase(it);
    } else {
      ++it;
    }
  }
  close(dirFd);
}

WholeFileOutput::WholeFileOutput(std::string osPath, Devices devices, LeftTemporaries* left)
    : path_(std::move(osPath)) {
  if (path_.empty() || path_.back() == '/') {
    error_ = ErrorText(EISDIR);
    return;
  }
  struct stat st;
  const bool exists = lstat(path_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    error_ = ErrorText(EISDIR);
    return;
  }
  if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    if (devices == Devices::Refused) {
      error_ = "is not a regular file";
      return;
    }
    // A device or FIFO the user named on purpose: written in place, nothing to replace.
    inPlace_ = true;
    writePath_ = path_;
    fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) error_ = ErrorText(errno);
    return;
  }
  // Hidden beside the output, named after it, so that a run killed midway leaves a file whose
  // origin is plain.
  LeftTemporaries once;
  (left ? *left : once).RemoveFor(path_);
  for (int tries = 0; fd_ < 0 && tries < 8; ++tries) {
    std::string name = FolderOf(path_) + "/." + NameOf(path_) + "~XXXXXX";
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
      error_ = ErrorText(errno);
      return;
    }
    // Locked while it is written, so that no other run takes it for a killed run's. Another
    // run's sweep may have removed it before the lock: then it is made again.
    struct stat st;
    if (flock(fd_, LOCK_EX) != 0 || fstat(fd_, &st) != 0 || st.st_nlink == 0) {
      close(fd_);
      fd_ = -1;
      continue;
    }
    writePath_ = name;
  }
  if (fd_ < 0) {
    error_ = "no temporary file could be held beside it";
    return;
  }
  // The output keeps the earlier file's permissions, or gets a new file's.
  const mode_t mode =
      exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : (0666 & ~CreationMask());
  fchmod(fd_, mode);
}

WholeFileOutput::~WholeFileOutput() {
  if (fd_ >= 0) close(fd_);
  if (!inPlace_ && !committed_ && !writePath_.empty()) unlink(writePath_.c_str());
}

std::string WholeFileOutput::Commit() {
  if (!error_.empty()) return error_;
  if (fd_ < 0) return error_ = ErrorText(EBADF);
  const int fd = fd_;
  fd_ = -1;
  if (inPlace_) {
    if (close(fd) != 0) return error_ = ErrorText(errno);
    return {};
  }
  // The data reaches the disk before the name does: after a crash the output is the earlier
  // file or the whole new one, never an empty one.
  if (fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    return error_ = ErrorText(error);
  }
  // Renamed while still open and locked: no other run's sweep can take it for a killed run's.
  if (rename(writePath_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    close(fd);
    return error_ = ErrorText(error);
  }
  committed_ = true;
  if (close(fd) != 0) return error_ = ErrorText(errno);
  return {};
}

std::string WriteFileWhole(const std::string& osPath, const std::string& bytes,
                           WholeFileOutput::Devices devices, LeftTemporaries* left) {
  WholeFileOutput output(osPath, devices, left);
  if (!output.Error().empty()) return output.Error();
  const std::string error = WriteToDescriptor(output.Descriptor(), bytes);
  if (!error.empty()) return error;
  return output.Commit();
}

std::string AppendWhole(const std::string& osPath, const std::string& bytes) {
  int fd = open(osPath.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    fd =
        open(osPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    created = fd >= 0;
  }
  if (fd < 0) return ErrorText(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "is not a regular file";
  }
  const off_t before = st.st_size;
  std::string error = WriteToDescriptor(fd, bytes);
  if (error.empty() && fdatasync(fd) != 0) error = ErrorText(errno);
  if (!error.empty()) {
    // No record cut short stays behind, and no empty file this call made.
    (void)!ftruncate(fd, before);
    close(fd);
    if (created) unlink(osPath.c_str());
    return error;
  }
  if (close(fd) != 0) return ErrorText(errno);
  return {};
}

}  // namespace platform
