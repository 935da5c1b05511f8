// The report engine's context: everything one engine instance works with — its state, the
// run parameter block, the printer-settings object (in the state), the form tables, and the
// program's hooks (bitmap loader, chart holder, printable area, printing windows, preview
// window, error log).
// Each program makes its own and hands it to what draws, previews and prints; nothing reaches
// a context any other way. Two contexts never share state, so two documents can be drawn at
// the same time on two threads.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "engine/EngineState.h"
#include "engine/FormVariables.h"
#include "engine/Images.h"
#include "engine/PageLocation.h"
#include "engine/RunBlock.h"

namespace engine {

class PrintingUi;
class PrinterBackend;

struct EngineContext {
  EngineContext();
  ~EngineContext();
  EngineContext(const EngineContext&) = delete;
  EngineContext& operator=(const EngineContext&) = delete;

  // The platform's printer that the printer object drives, made by the program when the
  // printer is first needed; it outlives the printer object in the state.
  std::unique_ptr<PrinterBackend> printerBackend;
  EngineState state;
  TPVLMDEF block;
  FormTables forms;

  // Bitmap files are decoded by the platform's image library.
  BitmapLoader bitmapLoader;
  // A chart that draws itself; this program supplies none.
  std::shared_ptr<ChartHolder> chartHolder;
  // The printer's printable area, for papers the engine does not know.
  std::function<PaperSizeMm()> printableArea;
  // The printing run's windows; none in a program that does not print.
  PrintingUi* printingUi = nullptr;
  // The preview window over a block, drawing and printing in the context; its result. What
  // the report component's Execute shows, and what StartPrint shows of a block that does not
  // permit printing. None in a program without a preview window.
  std::function<bool(EngineContext&, TPVLMDEF&)> preview;
  // Where the error log goes (the documents folder) and what time it is.
  std::function<std::string()> errorLogFolder;
  std::function<std::time_t()> errorLogClock;
  // Once a stop is requested, a page being drawn in this context ends at its next record (a
  // page drawn ahead that nobody will look at); none by default.
  std::stop_token stop;
};

// What drawing a page reads from a context and leaves in it, its hooks and printer object
// aside: copied to draw a page on another thread, compared to tell whether that drawing is
// still the one the context would make now, and copied back when it is used.
struct DrawingState {
  EngineValues values;
  TPVLMDEF block;
  FormTables forms;
  static DrawingState Of(const EngineContext& context);
  void ApplyTo(EngineContext& context) const;
  // Whether the context holds this state now (compared without a copy).
  bool Holds(const EngineContext& context) const;
  bool operator==(const DrawingState&) const = default;
};

// A context of its own holding the context's drawing state and the hooks that drawing uses
// (bitmap loader, chart holder; the printable area as it is now, for a paper the engine does
// not know); no printer object, no printing windows. The copy may draw on another thread.
std::unique_ptr<EngineContext> CopyForDrawing(const EngineContext& context);

}  // namespace engine
