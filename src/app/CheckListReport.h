// The check-list report of the last check run, composed through Vellomar1.
#pragma once

#include <array>
#include <string>

#include "report/Vellomar.h"

namespace app {

using TSplitArray = std::array<std::string, 101>;

// Splits text at sep into fields (the text from the first "//" on is cut off) and
// returns the number of separators found. An empty remainder leaves fields unchanged;
// fields beyond the array's end are dropped.
int SplitText(const std::string& text, const std::string& sep, TSplitArray& fields);

// The settings of the main window's report component.
void ApplyStoredSettings(report::TVellomar& vellomar);

}  // namespace app
