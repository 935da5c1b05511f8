/*
 * Keeps one EngineContext for the whole process, made on the first call to ProcessContext and
 * never destroyed. Each helper here forwards to the engine's overload that takes a context,
 * passing that one. Engine, VlmDef and FormFields hand out its state, block and forms members, so
 * every caller of these helpers shares one engine.
 */
#include "support/ProcessEngine.h"

namespace engine {
EngineContext& ProcessContext() {
  // Left standing at exit: its printer may belong to a windowing system already shut down.
  static EngineContext& fallback = *new EngineContext;
  return fallback;
}

EngineState& Engine() {
  return ProcessContext().state;
}

TPVLMDEF& VlmDef() {
  return ProcessContext().block;
}

FormTables& FormFields() {
  return ProcessContext().forms;
}

void EngineStartUp() {
  EngineStartUp(ProcessContext());
}

void EngineShutDown() {
  EngineShutDown(ProcessContext());
}

TVDBPrint& PrinterObject() {
  return PrinterOf(Engine());
}

void ComputeSizeFactors(int32_t documentPaper, int32_t printerPaper) {
  ComputeSizeFactors(ProcessContext(), documentPaper, printerPaper);
}

bool HensuuYomikomi(const std::string& cp932Path, int32_t xOffset, int32_t yOffset, double scaleY,
                    double scaleX) {
  return HensuuYomikomi(ProcessContext(), cp932Path, xOffset, yOffset, scaleY, scaleX);
}

}  // namespace engine
