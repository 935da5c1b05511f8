// Files written whole or not at all. The bytes go to a temporary file beside the output (in its
// folder, so that a rename can put it in place), which is flushed to the disk and renamed onto
// the output's name: a failure at any point (a full disk, a signal, a crash) leaves the earlier
// file as it was, and a symbolic link in the output's place is replaced, never written through.
// Every name is the file system's (the bytes given, not CP932).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

// The hidden temporary files that killed runs left beside their outputs, each folder read once:
// a run that writes many outputs into one folder (PNG pages) lists it once, not once an output.
class LeftTemporaries {
 public:
  // Removes the temporary files of the output's name that were in its folder when this first
  // looked there: the user's own regular files that no live writer holds locked.
  void RemoveFor(const std::string& osPath);

 private:
  std::map<std::string, std::vector<std::string>> listed_;  // folder: temporaries still there
};

class WholeFileOutput {
 public:
  // What becomes of an output that is a device or FIFO (/dev/stdout, a pipe): one the user
  // named is written in place, as there is nothing to rename; one of the tool's own files
  // (a log) is refused.
  enum class Devices { WrittenInPlace, Refused };

  // Makes the temporary file for the output, held locked until it is renamed, after removing
  // those a killed run left for the same output (through LEFT, when given, for a run that writes
  // many); Error() says why when it cannot.
  explicit WholeFileOutput(std::string osPath, Devices devices = Devices::WrittenInPlace,
                           LeftTemporaries* left = nullptr);
  // Removes the temporary file unless Commit put it in place.
  ~WholeFileOutput();
  WholeFileOutput(const WholeFileOutput&) = delete;
  WholeFileOutput& operator=(const WholeFileOutput&) = delete;

  // Where the bytes go meanwhile: the temporary file, open for writing as Descriptor().
  const std::string& WritePath() const { return writePath_; }
  int Descriptor() const { return fd_; }
  // Why the output cannot be written; empty while it can.
  const std::string& Error() const { return error_; }

  // Flushes what was written to the disk and renames it onto the output; empty when the output
  // now holds it, else why not (the earlier file is then untouched).
  std::string Commit();

 private:
  std::string path_, writePath_, error_;
  int fd_ = -1;
  bool inPlace_ = false, committed_ = false;
};

// Writes the bytes whole or not at all; empty when it worked, else why not.
std::string WriteFileWhole(const std::string& osPath, const std::string& bytes,
                           WholeFileOutput::Devices devices = WholeFileOutput::Devices::Refused,
                           LeftTemporaries* left = nullptr);

// Appends the bytes whole or not at all: a write that fails is cut off again, and a file this
// call created is removed, so that no empty or half-written record is left; empty when it
// worked, else why not. Never through a symbolic link, never into a FIFO or device.
std::string AppendWhole(const std::string& osPath, const std::string& bytes);

}  // namespace platform
