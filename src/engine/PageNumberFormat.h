// Page-number texts such as "(%d/%d)": the format's integer specifiers filled with the
// page number and, for two markers, the count of numbered pages.
#pragma once

#include <string>
#include <vector>

namespace engine {

// Formats integers the way the format's "%d", "%u" and "%x" specifiers (with index,
// "-", width and precision) ask; "%%" is a percent sign. False when a specifier needs
// another kind of value or more values than given, or is malformed.
bool FormatIntegers(const std::string& format, const std::vector<long long>& values,
                    std::string& out);

}  // namespace engine
