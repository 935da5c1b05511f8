// Arbitrary bytes as a Windows metafile, played into a box on the recording canvas.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/EngineContext.h"
#include "engine/MetafilePlayer.h"
#include "engine/RecordingCanvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/wmf-fuzz-" + std::to_string(getpid()) + ".wmf";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Its log (records passed over) goes to /tmp, not the documents folder.
  static engine::EngineContext context;
  context.errorLogFolder = [] { return std::string("/tmp"); };
  engine::RecordingCanvas canvas;
  try {
    engine::PlayMetafile(context, canvas, path, {100, 100, 2100, 1600});
  } catch (const std::runtime_error&) {
    // not a metafile: the page renderer logs it and stops the page
  }
  return 0;
}
