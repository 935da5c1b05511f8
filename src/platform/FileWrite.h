// Files the tool writes: never through a symbolic link or into a FIFO or device, every write
// and the close checked, and a half-written output removed.
#pragma once

#include <string>

namespace platform {

// Writes (or appends) the bytes to the file of that file-system name, creating it, whole or
// not at all (platform/WholeFile.h); empty when it worked, else why not (in English, as the C
// library says it).
std::string WriteWholeFile(const std::string& osPath, const std::string& bytes, bool append);

// Writes all the bytes to an open descriptor (standard output, say), however many writes it
// takes; empty when it worked, else why not.
std::string WriteToDescriptor(int fd, const std::string& bytes);

// Call first in main: a standard descriptor (0, 1 or 2) that the caller left closed is taken by
// /dev/null opened for reading only, so that no file the program opens later becomes its
// standard output (the findings written into a database file), and writing there fails with
// "Bad file descriptor" as it would have.
void ReserveStandardDescriptors();

// Removes an output the tool began but could not finish; only a regular file is removed, so a
// device or FIFO given as an output stays.
void RemovePartialOutput(const std::string& osPath);

// The C library's description of an error number, never translated.
std::string ErrorText(int error);

}  // namespace platform
