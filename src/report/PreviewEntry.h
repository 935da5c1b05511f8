// The entry to the preview window. The window registers itself at program start.
#pragma once

#include <functional>

#include "engine/EngineContext.h"
#include "engine/RunBlock.h"

namespace report {

using PreviewEntry = std::function<bool(engine::EngineContext& context, engine::TPVLMDEF& block)>;
void SetPreviewEntry(PreviewEntry entry);

// Shows the document of the block; the preview's result. With no preview window in
// this program, says so in an error box and gives false.
bool OpenPreview(engine::EngineContext& context, engine::TPVLMDEF& block);

}  // namespace report
