// A player of Windows metafiles (*.WMF) onto the canvas, for IMAGE records: the
// records that common metafiles use (window, pens, brushes, fonts, lines, shapes, text).
#pragma once

#include <cstddef>
#include <string>

#include "engine/Canvas.h"

namespace engine {

// A larger file is refused before it is read.
inline constexpr size_t kMaxMetafileBytes = 16 << 20;

// Plays the metafile stretched into the rectangle. A file that is no metafile throws
// std::runtime_error; records the player does not know are skipped.
struct EngineContext;

// Failures are logged in the engine context's error log.
void PlayMetafile(EngineContext& engine, Canvas& canvas, const std::string& cp932Path,
                  const Rect& target);

}  // namespace engine
