/*
 * Shows the preview for the engine. It fills the context's block and state, stops on missing
 * files, selects and prepares the printer, and has the factory build the window. It then readies
 * the window's controls and layout and shows it modally. Any exception is logged quietly and
 * yields false.
 */
#include "preview/ShowPreview.h"

#include <exception>
#include <stdexcept>

#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/PageLocation.h"
#include "engine/VdbPrint.h"
#include "platform/Cp932.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "preview/ImageDispForm.h"

namespace preview {

bool ShowPreview(engine::EngineContext& context, engine::TPVLMDEF& given,
                 const ModalPreviewFactory& makeWindow) {
  engine::EngineState& e = context.state;
  if (!e.EngineReady) return false;
  try {
    engine::TPVLMDEF& b = context.block;
    // The block given may be the context's own; it is copied only when it is another.
    if (&given != &b) engine::CopyShownSettings(given, b);
    e.FormFileName = b.FormFile.str();
    e.DataFileName = b.DataFile.str();
    e.CurrentPageNo = 1;
    e.SizeFactorV = e.SizeFactorH = 0;
    if (!platform::FileExists(e.DataFileName)) {
      engine::ShowNotFound(e.DataFileName);
      return false;
    }
    if (engine::NamedButMissing(e.FormFileName)) {
      engine::ShowNotFound(e.FormFileName);
      return false;
    }
    engine::TVDBPrint& printer = engine::PrinterOf(e);
    printer.SelectPrinter(b.PrinterNum);
    // Out-of-range values fall back to defaults: 0 copies becomes 1, and zoom 25 becomes 10.
    if (b.Copie < 1 || b.Copie > 99) b.Copie = 1;
    if (b.Zoom < 5 || b.Zoom > 20) b.Zoom = 10;
    if (b.PaperSize == 0) {
      b.PaperSize = printer.GetPaperNumber(b.PaperName.str(), b.PaperLength, 9, b.PaperWidth);
    }
    if (!makeWindow) throw std::runtime_error("no preview window in this program");
    std::unique_ptr<ModalPreview> window = makeWindow(context, b);
    TImageDispForm& form = window->Form();
    form.PrepareControls();
    printer.SetPaper(b.OutPutPaper != 0 ? b.OutPutPaper : b.PaperSize);
    printer.SetOrientation(b.Orientation);
    printer.SetDevMode(b);
    // The size factors zeroed above are computed only here, after the paper, orientation and
    // device mode are set and before FormResize lays out the window.
    engine::ComputeSizeFactors(context);
    form.FormResize();
    window->ShowModal();
    return form.PreviewResult;
  } catch (const std::exception& ex) {
    engine::LogFailureQuietly(context, platform::Sjis("PREVIEW.開始"), ex.what());
    return false;
  }
}

}  // namespace preview
