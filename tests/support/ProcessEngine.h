// A shortcut for tests, benches and fuzz targets: one engine context for the process, and
// the helpers that reach it. The programs make their own context and hand it down.
#pragma once

#include <cstdint>
#include <string>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/FormVariables.h"
#include "engine/RunBlock.h"

namespace engine {

// The process's one context, made at its first use.
EngineContext& ProcessContext();

// The process context's state, block and form tables.
EngineState& Engine();
TPVLMDEF& VlmDef();
FormTables& FormFields();

// The engine calls in the process's context.
void EngineStartUp();
void EngineShutDown();
TVDBPrint& PrinterObject();
void ComputeSizeFactors(int32_t documentPaper, int32_t printerPaper);
bool HensuuYomikomi(const std::string& cp932Path, int32_t xOffset, int32_t yOffset, double scaleY,
                    double scaleX);

}  // namespace engine
