/*
 * Builds engine contexts with default hooks and copies the drawing part of one context into
 * another. DrawingState gathers the copyable values, the run block and the form tables.
 * CopyForDrawing uses it to make a second context that another thread can draw with, sharing the
 * first context's loader, chart holder and log hooks.
 */
#include "engine/EngineContext.h"

#include "engine/ErrorLog.h"
#include "engine/VdbPrint.h"

namespace engine {

EngineContext::EngineContext()
    : bitmapLoader([](const std::string&) { return std::optional<Bitmap>(); }),
      printableArea([] {
        return PaperSizeMm{210, 297};
      }),
      errorLogFolder([] { return SpecialFolderPath(5); }),
      errorLogClock([] { return std::time(nullptr); }) {}

EngineContext::~EngineContext() = default;

DrawingState DrawingState::Of(const EngineContext& context) {
  return {context.state, context.block, context.forms};
}

void DrawingState::ApplyTo(EngineContext& context) const {
  // Only the EngineValues base is assigned, so the destination keeps its own printer object.
  static_cast<EngineValues&>(context.state) = values;
  context.block = block;
  context.forms = forms;
}

bool DrawingState::Holds(const EngineContext& context) const {
  return values == static_cast<const EngineValues&>(context.state) && block == context.block &&
         forms == context.forms;
}

std::unique_ptr<EngineContext> CopyForDrawing(const EngineContext& context) {
  auto copy = std::make_unique<EngineContext>();
  DrawingState::Of(context).ApplyTo(*copy);
  copy->bitmapLoader = context.bitmapLoader;
  copy->chartHolder = context.chartHolder;
  // The printable area comes from the printer, which only the calling thread may ask.
  if (!KnownPaper(context.block.PaperSize)) {
    // The area is asked for once now and the result is captured by value; a known paper keeps the
    // copy's default hook.
    copy->printableArea = [area = context.printableArea()] { return area; };
  }
  copy->errorLogFolder = context.errorLogFolder;
  copy->errorLogClock = context.errorLogClock;
  return copy;
}

}  // namespace engine
