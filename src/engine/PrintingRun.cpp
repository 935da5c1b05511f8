#include "engine/PrintingRun.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/FormVariables.h"
#include "engine/PageLocation.h"
#include "engine/PageRenderer.h"
#include "engine/PrintFile.h"
#include "engine/VdbPrint.h"
#include "platform/Cp932.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

namespace engine {

using platform::Sjis;

namespace {

PrintingUi*& CurrentUi() {
  static PrintingUi* ui = nullptr;
  return ui;
}

std::function<void(TPVLMDEF&)>& BlockedPrintPreview() {
  static std::function<void(TPVLMDEF&)> preview;
  return preview;
}

void LogQuietly(const char* context, const std::string& message) {
  LogFailureQuietly(Sjis(context), message);
}

PrintJobDevice& Jobs() {
  PrintJobDevice* jobs = PrinterObject().Jobs();
  if (!jobs) throw std::runtime_error("this printer cannot print");
  return *jobs;
}

PrintingUi& Ui() {
  if (!CurrentUi()) throw std::runtime_error("no printing dialog in this program");
  return *CurrentUi();
}

// The engine's block takes the settings of another block that is printed.
void CopyIntoEngineBlock(const TPVLMDEF& from, TPVLMDEF& to) {
  CopyRunSettings(from, to);
  to.OcrGreen = from.OcrGreen;
  to.OcrBlue = from.OcrBlue;
  to.OcrBrown = from.OcrBrown;
  to.OcrPink = from.OcrPink;
  to.OcrOrange = from.OcrOrange;
  to.PageBango = from.PageBango;
}

// Runs the printing dialog with its page loop, as StartPrint and PrintCurrentPage do.
void RunPrintingDialog(TStartPrintDlg& start) {
  TNowPrintingdlg dialog(start, Ui());
  Ui().ShowPrintingDialog(dialog);
}

}  // namespace

void SetPrintingUi(PrintingUi* ui) {
  CurrentUi() = ui;
}

void SetPreviewForBlockedPrint(std::function<void(TPVLMDEF&)> preview) {
  BlockedPrintPreview() = std::move(preview);
}

bool StartPrint(TPVLMDEF& given) {
  EngineState& e = Engine();
  if (!e.EngineReady) return false;
  if (!given.Permit) {
    if (BlockedPrintPreview()) BlockedPrintPreview()(given);
    return false;
  }
  try {
    TPVLMDEF& b = VlmDef();
    e.CancelRequested = false;
    e.FormFileName = given.FormFile.str();
    e.DataFileName = given.DataFile.str();
    e.CurrentPageNo = 1;
    if (!platform::FileExists(e.DataFileName)) {
      ShowNotFound(e.DataFileName);
      return false;
    }
    {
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
    TVDBPrint& printer = PrinterObject();
    if (&given == &b) {
      const int32_t paper = printer.GetPaper();
      printer.SelectPrinter(b.PrinterNum);
      printer.SetPaper(paper);
    } else {
      CopyIntoEngineBlock(given, b);
      printer.SelectPrinter(b.PrinterNum);
      if (b.PaperSize == 0) {
        b.PaperSize = printer.GetPaperNumber(b.PaperName.str(), b.PaperLength, 9, b.PaperWidth);
      }
      printer.SetPaper(b.OutPutPaper != 0 ? b.OutPutPaper : b.PaperSize);
    }
    if (b.Copie < 1 || b.Copie > 99) b.Copie = 1;
    if (b.Zoom < 5 || b.Zoom > 15) b.Zoom = 10;
    SetPageNumberTotals(e.FormFileName, e.DataFileName);
    printer.SetOrientation(b.Orientation);
    printer.SetCopies(b.Copie >= 2 ? b.Copie : 1);

    TStartPrintDlg start;
    if (!e.DataFileName.empty()) {
      start.AllowPageNumbers = true;
      start.MinPage = 1;
      start.MaxPage = start.ToPage = CountPages(e.DataFileName, true);
      start.FromPage = 1;
    }
    bool cancelled = false;
    if (b.PrnDlg) {
      if (Ui().ShowPrintDialog(start)) {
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
    ComputeSizeFactors();
    if (!cancelled) RunPrintingDialog(start);
    if (e.CancelRequested || cancelled) {
      printer.SetOrientation(b.Orientation);
      return false;
    }
    return true;
  } catch (const std::exception& ex) {
    LogQuietly("PRINT.開始", ex.what());
    return false;
  }
}

void PrintCurrentPage(TPVLMDEF& given, int32_t page, int32_t orientation) {
  EngineState& e = Engine();
  e.CurrentPageNo = page;
  if (!e.EngineReady) return;
  try {
    TPVLMDEF& b = VlmDef();
    e.CancelRequested = false;
    e.FormFileName = given.FormFile.str();
    e.DataFileName = given.DataFile.str();
    TVDBPrint& printer = PrinterObject();
    const int32_t paper = printer.GetPaper();
    printer.SelectPrinter(given.PrinterNum);
    printer.SetPaper(paper);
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
      start.MaxPage = CountPages(e.DataFileName, true);
      start.FromPage = start.ToPage = page;
      start.PageRange = true;
    }
    ComputeSizeFactors();
    try {
      RunPrintingDialog(start);
    } catch (...) {
      printer.SetOrientation(orientation);
      throw;
    }
    printer.SetOrientation(orientation);
  } catch (const std::exception& ex) {
    LogQuietly("PRINT.現在のページ", ex.what());
  }
}

void TNowPrintingdlg::CancelButtonClick() {
  if (platform::CurrentDialogs().Question(Sjis("印刷を中止しますか？"), Sjis("確認"), false)) {
    Engine().CancelRequested = true;
  }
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
    Engine().CancelRequested = true;
    LogQuietly("PRINT.メイン", ex.what());
    try {
      if (PrintJobDevice* jobs = PrinterObject().Jobs(); jobs && jobs->JobActive())
        jobs->AbortJob();
    } catch (...) {
    }
    closeWhenDone_ = true;
  }
  running_ = false;
  if (closeWhenDone_) ui_.ClosePrintingDialog();
}

void TNowPrintingdlg::Loop() {
  EngineState& e = Engine();
  TPVLMDEF& b = VlmDef();
  TVDBPrint& printer = PrinterObject();
  int32_t copiesLeft = 1;
  const int32_t startPage = e.CurrentPageNo;

  // Collated copies are printed by the loop itself, one copy a job.
  if (b.Collate == 1 || (b.Copie > 1 && start_.Collate)) {
    start_.Collate = true;
    copiesLeft = b.Copie;
    b.Collate = 0;
    b.Copie = 1;
    printer.SetDevMode(b);
  } else if ((b.DevFields & DM_COLLATE) && b.ColorMode == 1) {
    printer.SetDevMode(b);
  }

  PrintJobDevice& jobs = Jobs();
  const double scaleX = jobs.PixelsPerInchX() / 254.0;
  const double scaleY = jobs.PixelsPerInchY() / 254.0;
  const int32_t dpi = jobs.PixelsPerInchX();
  const std::string title = b.DocTitle.str();

  // A run that cannot start ends here; the dialog closes, as nothing is printing.
  auto endEarly = [&] {
    e.CancelRequested = true;
    closeWhenDone_ = true;
  };
  const bool formNamed = !e.FormFileName.empty();
  std::ifstream form;
  if (formNamed) {
    HensuuYomikomi(e.FormFileName, 0, 0, scaleY, scaleX);
    if (!platform::FileExists(e.FormFileName)) {
      ShowNotFound(e.FormFileName);
      return endEarly();
    }
    form.open(platform::OsPath(e.FormFileName), std::ios::binary);
  }
  if (e.DataFileName.empty()) {
    platform::ShowErrorBox(Sjis("印刷ファイルの指定がありません。"));
    return endEarly();
  }
  if (!platform::FileExists(e.DataFileName)) {
    ShowNotFound(e.DataFileName);
    return endEarly();
  }
  std::ifstream document(platform::OsPath(e.DataFileName), std::ios::binary);
  const std::vector<int32_t> orientations = PageOrientations(e.DataFileName, b.Orientation);
  auto orientationAt = [&](int32_t index, int32_t& o) {
    if (index < 0 || index >= static_cast<int32_t>(orientations.size())) return false;
    o = orientations[index];
    return true;
  };

  // Page offsets: the printable area is taken as centred on the paper.
  PaperSizeMm paper = PaperDimensions(printer.GetPaper());
  printer.ResetUserPaperSize();
  const PrintableSize area = printer.PrintableArea();
  if (!e.PaperFallback) {
    if (printer.Orientation() == 1) std::swap(paper.width, paper.height);
  } else {
    paper = {area.width + 20, area.height + 20};
  }
  e.PageOffsetLeft = b.LeftMargin - Rnd((paper.width - area.width) / 2.0) * 10;
  e.PageOffsetTop = b.TopMargin - Rnd((paper.height - area.height) / 2.0) * 10;
  e.EvenPageExtra = b.EvenLeftShift;

  printer.SetTTOption(1);
  int32_t o = 0;
  if (orientationAt(startPage - 1, o) && o != printer.Orientation()) printer.SetOrientation(o);
  if (!jobs.BeginJob(title)) throw std::runtime_error("the printer did not start the job");
  auto newJob = [&] {
    if (!jobs.BeginJob(title)) throw std::runtime_error("the printer did not start the job");
  };
  auto even = [&] { return jobs.PageNumber() % 2 == 0; };
  auto pageMessage = [&] {
    char text[32];
    std::snprintf(text, sizeof text, "(Page=%d)", jobs.PageNumber());
    ui_.SetPageMessage(text);
  };
  auto showPending = [&] {
    if (!e.PendingMessage.empty()) platform::ShowInformation(e.PendingMessage);
  };
  bool formEnded = false;
  auto drawForm = [&] {
    formEnded = DrawPage(PageKind::FOM, form, jobs.PageCanvas(), dpi, scaleX, scaleY, b.Zoom,
                         even(), 0, 0, 0);
  };
  const bool printForm = b.PrintFom && formNamed;

  while (copiesLeft > 0) {
    document.clear();
    document.seekg(0);
    e.CurrentPageNo = startPage;
    int32_t pagesLeft = start_.PageRange ? start_.ToPage - start_.FromPage + 1 : start_.MaxPage;
    ui_.SetPageMessage("");

    // With a page range the job takes the first page's orientation before anything is
    // drawn on it, so a new job never discards a form page already drawn.
    int32_t i = 0;
    if (start_.PageRange) {
      SkipToPage(document, start_.FromPage, false);
      i = start_.FromPage - 1;
      if (orientationAt(i, o) && o != printer.Orientation()) {
        jobs.AbortJob();
        printer.SetOrientation(o);
        newJob();
      }
    }
    if (printForm) {
      form.clear();
      form.seekg(0);
      if (start_.PageRange && e.FormPageCount > 0) SkipToPage(form, start_.FromPage, true);
      drawForm();
    }

    while (!e.CancelRequested) {
      if (document.peek() == std::char_traits<char>::eof() || pagesLeft <= 0) break;
      --pagesLeft;
      const int32_t offset = start_.FromPage != 1 ? start_.FromPage - 1 : 0;
      int32_t n = (jobs.PageNumber() + offset) % (e.FormPageCount + 1);
      if (n == 0) n = e.FormPageCount + 1;
      const bool pageEnded = !DrawPage(PageKind::DAT, document, jobs.PageCanvas(), dpi, scaleX,
                                       scaleY, b.Zoom, even(), n - 1, 0, 0);
      ++i;
      if (pageEnded && pagesLeft > 0) {
        if (orientationAt(i, o) && o != printer.Orientation()) {
          jobs.EndJob();
          printer.SetOrientation(o);
          showPending();
          newJob();
        } else if (!e.PendingMessage.empty()) {
          jobs.EndJob();
          showPending();
          newJob();
        } else {
          jobs.NewPage();
        }
        pageMessage();
        if (printForm) {
          if (formEnded) {
            form.clear();
            form.seekg(0);
          }
          drawForm();
        }
      }
      ++e.CurrentPageNo;
      ui_.ProcessEvents();
    }

    // Every page of a longer form is printed at least once.
    if (printForm && !e.CancelRequested && !start_.PageRange) {
      while (!formEnded) {
        jobs.NewPage();
        pageMessage();
        drawForm();
      }
    }
    copiesLeft = e.CancelRequested ? 0 : copiesLeft - 1;
    if (copiesLeft > 0) {
      jobs.EndJob();
      printer.SetOrientation(b.Orientation);
      newJob();
    }
  }
  if (e.CancelRequested) {
    jobs.AbortJob();
  } else {
    jobs.EndJob();
  }
  closeWhenDone_ = true;
}

}  // namespace engine
