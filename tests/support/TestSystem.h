// Test doubles for the system's answers and the application object, and scratch folders.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/AppControl.h"
#include "platform/SystemInfo.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A small tmpfs mounted on a scratch folder for the life of the object (root only): a disk
// that fills up. Mounted() is false where it cannot be had; the test then skips.
class SmallDisk {
 public:
  explicit SmallDisk(int kilobytes = 256);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  // Fills what is left with files named "filler*", to the last byte.
  void Fill() const;
  // Frees what Fill took.
  void Unfill() const;

 private:
  TempDir dir_;
  bool mounted_ = false;
};

// The names in a folder, sorted.
std::vector<std::string> FileNames(const std::string& folder);

// Writes bytes to a file, creating its folders.
void WriteFile(const std::string& path, const std::string& bytes);
// A file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Runs without a runtime folder share the tool's lock in /tmp with every other such run on
// the machine, the tests' own included: a test holds this turn around them, so that two tests
// never find the tool "already running" because of each other. A blocking lock on a file of
// the tests' own (not the tool's lock file, which the run must find free).
class SharedToolLockTurn {
 public:
  SharedToolLockTurn();
  ~SharedToolLockTurn();
  SharedToolLockTurn(const SharedToolLockTurn&) = delete;
  SharedToolLockTurn& operator=(const SharedToolLockTurn&) = delete;
  static constexpr const char* kPath = "/tmp/balance-check-tests.turn";

 private:
  int fd_ = -1;
};

// Answers set by the test.
class TestSystemInfo : public platform::SystemInfo {
 public:
  std::string commonAppData = "/var/lib";
  std::string documents = "/home/operator/Documents";
  std::string userName = "operator";
  std::optional<std::string> computerName = std::string("WS-01");
  std::string programFile = "/opt/corvant/tools/bin/balance-check";
  std::string stateFolder;

  std::string CommonAppDataFolder() override { return commonAppData; }
  std::string DocumentsFolder() override { return documents; }
  std::string LogonUserName() override { return userName; }
  std::optional<std::string> ComputerName() override { return computerName; }
  std::string ProgramFile() override { return programFile; }
  std::string StateFolder() override { return stateFolder; }
};

// Counts ProcessMessages calls; the end request is only recorded.
class TestAppControl : public platform::TerminateFlag {
 public:
  int processMessagesCalls = 0;
  std::function<void(int call)> onProcessMessages;  // stands for what the user does meanwhile
  void ProcessMessages() override {
    ++processMessagesCalls;
    if (onProcessMessages) onProcessMessages(processMessagesCalls);
  }
};

}  // namespace testsupport
