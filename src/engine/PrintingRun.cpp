/*
 * Drives a printing run from the engine's state. StartPrint checks the files, sets up the printer
 * from the run block and may show the print dialog, then runs the modal printing dialog, whose
 * PrintStart runs the page loop once. PrintCurrentPage takes the same path for a single page and
 * copy. CancelRequested in the state is shared: the Cancel button and loop failures set it, and
 * StartPrint reads it after the dialog closes. The fields running_ and closeWhenDone_ make a
 * Cancel click during the loop close the dialog only after the loop returns.
 */
#include "engine/PrintingRun.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/FormVariables.h"
#include "engine/PageLocation.h"
#include "engine/PageLoop.h"
#include "engine/PageRenderer.h"
#include "engine/PrintFile.h"
#include "engine/VdbPrint.h"
#include "platform/Cp932.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

namespace engine {

using platform::Sjis;

namespace {

void LogQuietly(EngineContext& engine, const char* context, const std::string& message) {
  LogFailureQuietly(engine, Sjis(context), message);
}

// Throwing here lets the callers' catch log a missing dialog instead of printing.
PrintingUi& PrintingUiOf(EngineContext& context) {
  if (!context.printingUi) throw std::runtime_error("no printing dialog in this program");
  return *context.printingUi;
}

// Runs the printing dialog with its page loop, as StartPrint and PrintCurrentPage do.
void RunPrintingDialog(EngineContext& context, TStartPrintDlg& start) {
  PrintingUi& ui = PrintingUiOf(context);
  TNowPrintingdlg dialog(context, start, ui);
  ui.ShowPrintingDialog(dialog);
}

}  // namespace

bool StartPrint(EngineContext& context, TPVLMDEF& given) {
  return StartPrint(context, given, {given.FormFile.str(), given.DataFile.str()});
}

bool StartPrint(EngineContext& context, TPVLMDEF& given, const PrintFiles& files) {
  EngineState& e = context.state;
  if (!e.EngineReady) return false;
  // Without Permit the document goes to the preview, when one is set, and the call reports false.
  if (!given.Permit) {
    if (context.preview) context.preview(context, given);
    return false;
  }
  try {
    TPVLMDEF& b = context.block;
    e.CancelRequested = false;
    e.FormFileName = files.form;
    e.DataFileName = files.document;
    e.CurrentPageNo = 1;
    if (!platform::FileExists(e.DataFileName)) {
      ShowNotFound(e.DataFileName);
      return false;
    }
    {
      // An unreadable file yields an empty first line, which fails the magic test.
      std::ifstream in(platform::OsPath(e.DataFileName), std::ios::binary);
      std::string first;
      ReadLine(in, first);
      if (!IsPrintFileMagic(first)) {
        platform::ShowErrorBox(Sjis("<VELLOMAR>印刷データではありません。"));
        return false;
      }
    }
    if (NamedButMissing(e.FormFileName)) {
      ShowNotFound(e.FormFileName);
      return false;
    }
    TVDBPrint& printer = PrinterOf(context.state);
    // When given is the block itself, only the printer changes, and the paper read before
    // SelectPrinter is set again after it. Otherwise CopyPrintedSettings runs first, a zero paper
    // size is looked up by name and dimensions, and an output paper wins over the paper size.
    if (&given == &b) {
      const int32_t paper = printer.GetPaper();
      printer.SelectPrinter(b.PrinterNum);
      printer.SetPaper(paper);
    } else {
      CopyPrintedSettings(given, b);
      printer.SelectPrinter(b.PrinterNum);
      if (b.PaperSize == 0) {
        b.PaperSize = printer.GetPaperNumber(b.PaperName.str(), b.PaperLength, 9, b.PaperWidth);
      }
      printer.SetPaper(b.OutPutPaper != 0 ? b.OutPutPaper : b.PaperSize);
    }
    // Copies outside 1 to 99 become 1; zoom outside 5 to 15 becomes 10.
    if (b.Copie < 1 || b.Copie > 99) b.Copie = 1;
    if (b.Zoom < 5 || b.Zoom > 15) b.Zoom = 10;
    SetPageNumberTotals(context, e.FormFileName, e.DataFileName);
    printer.SetOrientation(b.Orientation);
    printer.SetCopies(b.Copie >= 2 ? b.Copie : 1);

    TStartPrintDlg start;
    if (!e.DataFileName.empty()) {
      start.AllowPageNumbers = true;
      start.MinPage = 1;
      start.MaxPage = start.ToPage = CountPages(context, e.DataFileName, true);
      start.FromPage = 1;
    }
    bool cancelled = false;
    // On OK, printing starts at FromPage, and the dialog's copies, collation and colour mode reach
    // the block through given.
    if (b.PrnDlg) {
      if (PrintingUiOf(context).ShowPrintDialog(start)) {
        e.CurrentPageNo = start.FromPage;
        printer.GetDevMode(given);
        if (&given != &b) {
          b.Copie = given.Copie;
          b.Collate = given.Collate;
          b.ColorMode = given.ColorMode;
        }
      } else {
        cancelled = true;
      }
    }
    ComputeSizeFactors(context);
    if (!cancelled) RunPrintingDialog(context, start);
    // A cancelled dialog or a stopped loop resets the block's orientation and reports false.
    if (e.CancelRequested || cancelled) {
      printer.SetOrientation(b.Orientation);
      return false;
    }
    return true;
  } catch (const std::exception& ex) {
    LogQuietly(context, "PRINT.開始", ex.what());
    return false;
  }
}

void PrintCurrentPage(EngineContext& context, TPVLMDEF& given, const PrintFiles& files,
                      int32_t page, int32_t orientation) {
  EngineState& e = context.state;
  // Set before the ready check, so the page number changes even when nothing prints.
  e.CurrentPageNo = page;
  if (!e.EngineReady) return;
  try {
    TPVLMDEF& b = context.block;
    e.CancelRequested = false;
    e.FormFileName = files.form;
    e.DataFileName = files.document;
    TVDBPrint& printer = PrinterOf(context.state);
    const int32_t paper = printer.GetPaper();
    printer.SelectPrinter(given.PrinterNum);
    printer.SetPaper(paper);
    // One copy in both given and the block.
    given.Copie = 1;
    if (&given != &b) {
      b.ColorMode = given.ColorMode;
      b.Copie = 1;
    }
    printer.SetCopies(1);
    printer.SetOrientation(orientation);
    TStartPrintDlg start;
    if (!e.DataFileName.empty()) {
      start.AllowPageNumbers = true;
      start.MinPage = 1;
      start.MaxPage = CountPages(context, e.DataFileName, true);
      start.FromPage = start.ToPage = page;
      start.PageRange = true;
    }
    ComputeSizeFactors(context);
    try {
      RunPrintingDialog(context, start);
    } catch (...) {
      printer.SetOrientation(orientation);
      throw;
    }
    printer.SetOrientation(orientation);
  } catch (const std::exception& ex) {
    LogQuietly(context, "PRINT.現在のページ", ex.what());
  }
}

void TNowPrintingdlg::CancelButtonClick() {
  if (platform::CurrentDialogs().Question(Sjis("印刷を中止しますか？"), Sjis("確認"), false)) {
    ctx_.state.CancelRequested = true;
  }
  // While the loop runs, closing is left to PrintStart, which checks closeWhenDone_ after Loop
  // returns.
  if (running_) {
    closeWhenDone_ = true;
  } else {
    ui_.ClosePrintingDialog();
  }
}

void TNowPrintingdlg::PrintStart() {
  running_ = true;
  try {
    Loop();
  } catch (const std::exception& ex) {
    // Setting the cancel flag makes StartPrint report false. Then an active job is aborted, and
    // anything the abort throws is swallowed so the dialog still closes.
    ctx_.state.CancelRequested = true;
    LogQuietly(ctx_, "PRINT.メイン", ex.what());
    try {
      if (PrintJobDevice* jobs = PrinterOf(ctx_.state).Jobs(); jobs && jobs->JobActive())
        jobs->AbortJob();
    } catch (...) {
    }
    closeWhenDone_ = true;
  }
  running_ = false;
  if (closeWhenDone_) ui_.ClosePrintingDialog();
}

void TNowPrintingdlg::Loop() {
  PageLoop loop(ctx_, start_, ui_);
  if (loop.Open()) {
    loop.Run();
  } else {
    // Open failing stops the run; after either branch closeWhenDone_ makes PrintStart close the
    // dialog.
    ctx_.state.CancelRequested = true;  // nothing is printing: the dialog closes
  }
  closeWhenDone_ = true;
}

}  // namespace engine
