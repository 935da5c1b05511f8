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

namespace {
EngineContext* installed = nullptr;
}  // namespace

EngineContext& ProcessContext() {
  if (installed) return *installed;
  static EngineContext fallback;
  return fallback;
}

ProcessContextScope::ProcessContextScope(EngineContext& context) : previous_(installed) {
  installed = &context;
}

ProcessContextScope::~ProcessContextScope() {
  installed = previous_;
}

}  // namespace engine
