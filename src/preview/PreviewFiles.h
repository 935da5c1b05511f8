// Saving a shown print file together with the form and picture files it names, so the
// saved copy can be loaded again elsewhere.
#pragma once

#include <string>

namespace engine {
struct EngineContext;
}

namespace preview {

// A chosen name without an extension gets the print files' ".vlm".
std::string WithDefaultExtension(const std::string& cp932Path);

// Writes D\N.vlm for the chosen name D\N.ext: the print file with its "*FORMFILE=" line,
// FORM lines (copies D\N_FORMAT-k.vlf), IMAGE lines (copies D\N_<picture name>) and its
// first CHART line (an IMAGE of the chart saved as D\N_CHART.WMF) rewritten to name the
// copies; and D\N.vlf, a copy of the form file, when there is one. Copies of referenced
// files that fail are left out; a print file that cannot be written throws. The chart is the
// preview's engine context's.
void SavePrintFile(engine::EngineContext& context, const std::string& dataFile,
                   const std::string& formFile, const std::string& chosen);

}  // namespace preview
