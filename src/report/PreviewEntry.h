// The entry to the preview window, which the program puts in its engine context.
#pragma once

#include "engine/EngineContext.h"
#include "engine/RunBlock.h"

namespace report {

// Shows the document of the block in the context's preview window; the preview's result.
// With no preview window in the context, says so in an error box and gives false.
bool OpenPreview(engine::EngineContext& context, engine::TPVLMDEF& block);

}  // namespace report
