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

EngineContext& ProcessContext() {
  static EngineContext context;
  return context;
}

}  // namespace engine
