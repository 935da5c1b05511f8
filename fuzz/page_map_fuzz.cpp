// Arbitrary bytes as a print file: the page map's fast pass must find every page where
// SkipToPage leaves the file, count as CountPages' line-by-line rule does, and give each
// page the orientation that reading its records one by one gives.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/PageLocation.h"
#include "engine/PageScan.h"
#include "engine/PrintFile.h"

namespace {

std::string ScratchFile() {
  static const std::string path = "/tmp/page_map_fuzz." + std::to_string(getpid()) + ".vlm";
  return path;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
    out << text;
  }
  engine::PageMap map;
  Check(engine::ScanPageMap(ScratchFile(), 0, map));
  Check(engine::CountPageEndsOfFile(ScratchFile()) + 1 == static_cast<int32_t>(map.starts.size()));

  // Page starts, as reading from the top finds them.
  std::istringstream in(text);
  std::string line;
  std::vector<uint64_t> starts{0};
  std::vector<int32_t> orientations;
  int32_t current = 0;
  while (engine::ReadLine(in, line)) {
    if (engine::IsPageEnd(line)) {
      const std::streamoff at = in.tellg();
      starts.push_back(at < 0 ? text.size() : static_cast<uint64_t>(at));
    }
    if (!line.empty() && line[0] == '*') continue;
    engine::RecordCursor record(line);
    const std::string& keyword = record.FirstField();
    if (keyword == "ORIENTATION") {
      current = record.NextInt(0);
    } else if (keyword == "E") {
      orientations.push_back(current);
      current = 0;
    }
  }
  orientations.push_back(current);
  Check(starts == map.starts);
  Check(orientations == map.orientations);
  return 0;
}
