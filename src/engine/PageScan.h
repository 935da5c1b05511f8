// Fast passes over whole print files: the page ends, and where each page begins with its
// orientation. Files are mapped and read sixteen bytes a step; what has been read is
// released as the pass goes, so memory stays flat however long the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct PageMap {
  // Byte offset at which each page begins, where SkipToPage leaves the file (page 1 at 0).
  std::vector<uint64_t> starts;
  // Each page's orientation as PageOrientations gives it.
  std::vector<int32_t> orientations;
  // The file as it was scanned.
  uint64_t fileSize = 0;
  int64_t modifiedNs = 0;
};

// Whether the file is still as the map found it.
bool PageMapCurrent(const PageMap& map, const std::string& osPath);

// The page-end records ("E;" lines) of a file; -1 when it cannot be read.
int32_t CountPageEndsOfFile(const std::string& osPath);

// False when the file cannot be read.
bool ScanPageMap(const std::string& osPath, int32_t defaultOrientation, PageMap& map);

}  // namespace engine
