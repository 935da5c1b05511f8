/*
 * Manages the engine state's reset and the size factors that scale a document from one paper to
 * another. EngineStartUp replaces the whole state and then sets its counters. ComputeSizeFactors
 * fills SizeFactorV and SizeFactorH from the block's ratios or a fixed table of paper pairs.
 * PrinterOf gives access to the printer object the state may own.
 */
#include "engine/EngineState.h"
#include "engine/EngineContext.h"

#include <stdexcept>

#include "engine/RunBlock.h"
#include "engine/VdbPrint.h"

namespace engine {

EngineState::EngineState() = default;
EngineState::~EngineState() = default;
EngineState::EngineState(EngineState&&) noexcept = default;
EngineState& EngineState::operator=(EngineState&&) noexcept = default;

void EngineStartUp(EngineContext& context) {
  EngineState& e = context.state;
  // Replacing the state also drops any printer object it held.
  e = EngineState();
  e.PaperFallback = false;
  e.UserPaperLength = e.UserPaperWidth = 0;
  e.PreviewPageCount = e.PreviewPage = 1;
  e.CurrentPageNo = e.NumberedPageTotal = 1;
  e.EngineReady = false;
}

void EngineShutDown(EngineContext& context) {
  context.state = EngineState();
}

void ComputeSizeFactors(EngineContext& context, int32_t d, int32_t p) {
  EngineState& e = context.state;
  // When both papers are the same, the block's own ratios are used.
  if (d == p) {
    e.SizeFactorV = context.block.VRATIO;
    e.SizeFactorH = context.block.HRATIO;
    return;
  }
  struct Pair {
    int32_t document, printer, v, h;
  };
  // Per mille factors for a (document, printer) pair: an A4 document printed on A3, pair (9, 8),
  // scales by 1414 both ways.
  static const Pair kPairs[] = {
      {8, 9, 707, 707},   {8, 12, 843, 842},   {9, 11, 707, 705},   {9, 13, 865, 867},
      {12, 13, 726, 728}, {12, 9, 839, 840},   {13, 9, 1156, 1154}, {9, 12, 1192, 1190},
      {9, 8, 1414, 1414}, {12, 8, 1186, 1188},
  };
  // A pair that is not listed leaves the previous factors as they were.
  for (const Pair& pair : kPairs) {
    if (pair.document == d && pair.printer == p) {
      e.SizeFactorV = pair.v;
      e.SizeFactorH = pair.h;
      return;
    }
  }
}

TVDBPrint& PrinterOf(const EngineState& state) {
  TVDBPrint* printer = state.PrinterSettings.get();
  if (!printer) throw std::runtime_error("no printer object");
  return *printer;
}

void ComputeSizeFactors(EngineContext& context) {
  TVDBPrint* printer = context.state.PrinterSettings.get();
  // Without a printer object the printer paper is 0, which matches no listed pair.
  ComputeSizeFactors(context, context.block.PaperSize, printer ? printer->GetPaper() : 0);
}

}  // namespace engine
