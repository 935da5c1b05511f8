#pragma once

#include <string>

namespace platform {

// Creates an empty file with a unique name "<prefix>XXXXXX" in the folder (CP932)
// and returns its path; an empty folder means $TMPDIR or /tmp. Throws
// std::runtime_error when no file can be created there.
std::string UniqueTempFileName(const std::string& folder, const std::string& prefix = "~");

}  // namespace platform
