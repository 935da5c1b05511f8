// The printing run: a document of the run block sent to the printer.
#pragma once

#include <cstdint>

#include "engine/RunBlock.h"

namespace engine {

// Prints the document; true when printing ran to its end.
bool StartPrint(TPVLMDEF& block);

// Prints one page of the document, one copy, without the print dialog.
void PrintCurrentPage(TPVLMDEF& block, int32_t page, int32_t orientation);

}  // namespace engine
