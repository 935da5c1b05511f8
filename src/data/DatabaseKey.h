// What a database name opens, as one text: two names that reach the same database file give
// the same key, so that the file is never worked on by two connections of the tool at once.
#pragma once

#include <cstdint>
#include <string>

namespace data {

// The key of the database that DatabaseNameFor(connectMode, host, folder, file) names (every
// text CP932). A local file, or a file on a server of this machine, which sees the same file
// system: its device and inode once it exists, else its absolute path without "." and ".."
// steps and doubled separators. A file on another machine: the host in lower case and that
// path as the server is given it, so that spellings nobody here can resolve stay apart.
std::string DatabaseKey(uint8_t connectMode, const std::string& host, const std::string& folder,
                        const std::string& file);

// True for a name of this machine: localhost, a loopback address, or the machine's own name.
bool IsThisMachine(const std::string& host);

}  // namespace data
