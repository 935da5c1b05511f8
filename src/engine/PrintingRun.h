// The printing run: a document of the run block sent to the printer. StartPrint asks for
// the pages with the platform's print dialog; the page loop (PrintStart) runs behind a
// small modal "printing" dialog whose Cancel button is heard between pages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/RunBlock.h"

namespace engine {

// The print-start dialog: the print dialog's page range and collate choice.
struct TStartPrintDlg {
  bool AllowPageNumbers = false;
  int32_t MinPage = 0, MaxPage = 0;
  int32_t FromPage = 0, ToPage = 0;
  bool PageRange = false;  // the print range is a page range
  bool Collate = false;    // the dialog's collate choice
};

class TNowPrintingdlg;
struct EngineContext;

// The windows of the run, which the platform shows.
class PrintingUi {
 public:
  virtual ~PrintingUi() = default;
  // The print dialog over the current printer, with the dialog's page values. On OK the
  // values hold the user's choice and the printer object holds the chosen printer,
  // copies and collation. False when cancelled.
  virtual bool ShowPrintDialog(TStartPrintDlg& dialog) = 0;
  // The printing dialog, modal: 500 ms after it appears it runs dialog.PrintStart() once.
  // Returns when it has closed.
  virtual void ShowPrintingDialog(TNowPrintingdlg& dialog) = 0;
  virtual void ClosePrintingDialog() = 0;
  virtual void SetPageMessage(const std::string& cp932) = 0;
  // Lets a click on Cancel be handled between pages.
  virtual void ProcessEvents() = 0;
};

// The printing dialog's logic: the page loop and the Cancel button.
class TNowPrintingdlg {
 public:
  TNowPrintingdlg(EngineContext& context, TStartPrintDlg& start, PrintingUi& ui)
      : ctx_(context), start_(start), ui_(ui) {}

  void PrintStart();  // the page loop, run once from the dialog's timer
  // Asks whether to stop; yes stops after the page being printed and discards the job.
  // Closes the dialog now, or when a running loop has returned.
  void CancelButtonClick();

 private:
  void Loop();

  EngineContext& ctx_;
  TStartPrintDlg& start_;
  PrintingUi& ui_;
  bool running_ = false;
  bool closeWhenDone_ = false;
};

// The files a printing run prints: the form file (or none) and the print file.
struct PrintFiles {
  std::string form, document;
};

// Prints the document in the context (its state, block, printer and printing windows);
// true when printing ran to its end. The block's files, unless others are given (a preview
// prints the file it shows, which may be one loaded in place of the block's).
bool StartPrint(EngineContext& context, TPVLMDEF& block, const PrintFiles& files);
bool StartPrint(EngineContext& context, TPVLMDEF& block);

// Prints one page of the document, one copy, without the print dialog.
void PrintCurrentPage(EngineContext& context, TPVLMDEF& block, const PrintFiles& files,
                      int32_t page, int32_t orientation);

}  // namespace engine
