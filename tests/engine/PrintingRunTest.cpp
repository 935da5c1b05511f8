// The printing run on a recording printer: every job, page, orientation and canvas call
// is kept, and the print dialog and the printing dialog answer from the test.
#include "engine/EngineContext.h"
#include "engine/PrintingRun.h"
#include "support/ProcessEngine.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/EngineState.h"
#include "engine/PageLocation.h"
#include "engine/RecordingCanvas.h"
#include "engine/VdbPrint.h"
#include "platform/Cp932.h"
#include "support/EngineFixture.h"
#include "support/EngineLog.h"
#include "support/RecordingPrinter.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"

using namespace engine;
using platform::Sjis;

namespace {

using testsupport::Job;
using testsupport::RecordingPrinter;

// ShowPrintDialog copies the scripted answers into the start dialog and into the printer settings.
// ShowPrintingDialog runs PrintStart at once in place of the dialog's timer, so the whole run
// happens inside that call. ProcessEvents runs betweenPages only while that run is under way,
// which lets a test cancel or throw between pages.
class ScriptedPrintingUi : public PrintingUi {
 public:
  bool answerOk = true;
  int from = 0, to = 0;  // 0: as offered
  bool pageRange = false, collate = false;
  int copies = 0;  // 0: as set
  RecordingPrinter* printer = nullptr;
  std::vector<std::string> pageMessages;
  bool dialogShown = false, closed = false;
  std::function<void(TNowPrintingdlg&)> betweenPages;
  TNowPrintingdlg* current = nullptr;

  bool ShowPrintDialog(TStartPrintDlg& d) override {
    dialogShown = true;
    if (!answerOk) return false;
    if (from) d.FromPage = from;
    if (to) d.ToPage = to;
    d.PageRange = pageRange;
    d.Collate = collate;
    // Copies 0 leaves the printer's copy count as it was.
    if (copies) printer->settings.dmCopies = copies;
    // Collate is written even when false, so a run never inherits it from an earlier one.
    printer->settings.dmCollate = collate ? 1 : 0;
    return true;
  }
  void ShowPrintingDialog(TNowPrintingdlg& d) override {
    current = &d;
    d.PrintStart();  // the dialog's timer
    current = nullptr;
  }
  void ClosePrintingDialog() override { closed = true; }
  void SetPageMessage(const std::string& text) override { pageMessages.push_back(text); }
  void ProcessEvents() override {
    if (betweenPages && current) betweenPages(*current);
  }
};

// Message boxes go into the same event list as the printer's begin and end, so their order against
// the jobs can be checked.
class EventDialogs : public testsupport::ScopedScriptedDialogs {
 public:
  std::vector<std::string>* events = nullptr;
  void MessageBox(const std::string& text, const std::string& caption,
                  platform::MessageIcon icon) override {
    ScriptedDialogs::MessageBox(text, caption, icon);
    if (events) events->push_back("message " + text);
  }
};

class PrintingRunTest : public testsupport::EngineFixture {
 protected:
  testsupport::TempDir dir;
  testsupport::EngineLogCapture log;
  EventDialogs dialogs;
  RecordingPrinter printer;
  ScriptedPrintingUi ui;
  std::vector<std::string> events;

  // TVDBPrint is built over the recording printer, so every job lands in printer.jobs. Both
  // printer and dialogs share the events list.
  void SetUp() override {
    EngineFixture::SetUp();
    Engine().PrinterSettings = std::make_unique<TVDBPrint>(printer, ProcessContext());
    Engine().EngineReady = true;
    ui.printer = &printer;
    printer.events = &events;
    dialogs.events = &events;
    ProcessContext().printingUi = (&ui);
  }
  void TearDown() override {
    // The UI pointer is cleared because ui is destroyed along with the fixture.
    ProcessContext().printingUi = (nullptr);
    EngineFixture::TearDown();
  }

  // A print file of pages; extra[p] goes on page p (from 1).
  std::string PrintFile(int pages, std::map<int, std::string> extra = {},
                        const std::string& formFile = "") {
    // The header is a magic star line, a *FORMFILE= line and a closing star line. Pages are
    // separated by E; with none after the last, so the file holds exactly the requested number of
    // pages.
    std::string text = "*VELLOMAR*" + std::string(60, '*') + "\r\n*FORMFILE=" + formFile + "\r\n" +
                       std::string(61, '*') + "VELLOMAR*\r\n";
    for (int p = 1; p <= pages; ++p) {
      text += extra[p] + "TEXT;100;100;d" + std::to_string(p) + ";\r\n";
      if (p < pages) text += "E;\r\n";
    }
    testsupport::WriteFile(dir / "doc.vlm", text);
    return dir / "doc.vlm";
  }

  TPVLMDEF& Block(const std::string& printFile, const std::string& formFile = "") {
    TPVLMDEF& b = VlmDef();
    b.DataFile.Assign(printFile);
    b.FormFile.Assign(formFile);
    b.DocTitle.Assign(Sjis("残高チェック"));
    // PrnDlg true makes StartPrint go through ShowPrintDialog.
    b.PrnDlg = true;
    return b;
  }
};

using Sheets = std::vector<std::string>;

}  // namespace

TEST_F(PrintingRunTest, CollatedCopiesArePrintedByTheLoopAsJobsOfOneCopy) {
  TPVLMDEF& b = Block(PrintFile(3));
  b.Copie = 2;
  ui.collate = true;
  ui.copies = 2;
  EXPECT_TRUE(StartPrint(ProcessContext(), b));
  // Collated copies come out as two jobs of one copy each, each printing d1 to d3 in order.
  ASSERT_EQ(printer.jobs.size(), 2u);
  for (const Job& job : printer.jobs) {
    EXPECT_EQ(job.copies, 1);
    EXPECT_TRUE(job.ended);
    EXPECT_EQ(job.title, Sjis("残高チェック"));
  }
  EXPECT_EQ(printer.Sheets(), (Sheets{"d1", "d2", "d3", "d1", "d2", "d3"}));
  EXPECT_TRUE(ui.closed);
}

TEST_F(PrintingRunTest, UncollatedCopiesAreAskedOfThePrinterOnce) {
  TPVLMDEF& b = Block(PrintFile(3));
  b.Copie = 2;
  ui.copies = 2;
  EXPECT_TRUE(StartPrint(ProcessContext(), b));
  // Without collate, a single job asks the printer for both copies.
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0].copies, 2);
  EXPECT_EQ(printer.Sheets(), (Sheets{"d1", "d2", "d3"}));
}

TEST_F(PrintingRunTest, AnOrientationChangeEndsTheJob) {
  TPVLMDEF& b = Block(PrintFile(3, {{2, "ORIENTATION;1;\r\n"}}));
  EXPECT_TRUE(StartPrint(ProcessContext(), b));
  // Page 2's orientation starts a new job, and page 3 returning to the default 0 starts a third.
  ASSERT_EQ(printer.jobs.size(), 3u);
  EXPECT_EQ(printer.jobs[0].orientation, 0);
  EXPECT_EQ(printer.jobs[1].orientation, 1);
  EXPECT_EQ(printer.jobs[2].orientation, 0);
  EXPECT_EQ(printer.Sheets(), (Sheets{"d1", "d2", "d3"}));
}

TEST_F(PrintingRunTest, AMessageIsShownBetweenTheJobs) {
  TPVLMDEF& b = Block(PrintFile(2, {{1, Sjis("MESSAGE;用紙を替えてください;\r\n")}}));
  EXPECT_TRUE(StartPrint(ProcessContext(), b));
  // The MESSAGE on page 1 is shown after the first job ends and before the job for page 2 begins.
  EXPECT_EQ(events,
            (std::vector<std::string>{"begin", "end", "message " + Sjis("用紙を替えてください"),
                                      "begin", "end"}));
  EXPECT_EQ(printer.Sheets(), (Sheets{"d1", "d2"}));
}

TEST_F(PrintingRunTest, APageRangePrintsItsSheetsOnly) {
  testsupport::WriteFile(dir / "form.vlf", "TEXT;0;0;f1;\r\nE;\r\nTEXT;0;0;f2;\r\n");
  TPVLMDEF& b = Block(PrintFile(5, {}, dir / "form.vlf"), dir / "form.vlf");
  ui.pageRange = true;
  ui.from = 2;
  ui.to = 3;
  EXPECT_TRUE(StartPrint(ProcessContext(), b));
  // Pages 2 and 3 against a 2-page form pair document page 2 with form page 2 and page 3 with form
  // page 1. Each sheet lists the form text before the data text.
  EXPECT_EQ(printer.Sheets(), (Sheets{"f2 d2", "f1 d3"}));
}

TEST_F(PrintingRunTest, ALongerFormPrintsItsOtherPagesAlone) {
  testsupport::WriteFile(dir / "form.vlf", "TEXT;0;0;f1;\r\nE;\r\nTEXT;0;0;f2;\r\n");
  TPVLMDEF& b = Block(PrintFile(1, {}, dir / "form.vlf"), dir / "form.vlf");
  EXPECT_TRUE(StartPrint(ProcessContext(), b));
  // The form outlasts the document, so its page 2 is printed on a sheet of its own.
  EXPECT_EQ(printer.Sheets(), (Sheets{"f1 d1", "f2"}));
  EXPECT_EQ(ui.pageMessages.back(), "(Page=2)");
}

TEST_F(PrintingRunTest, CancelConfirmedStopsAfterThePageAndDiscardsTheJob) {
  TPVLMDEF& b = Block(PrintFile(4));
  int pages = 0;
  // The answer is queued before CancelButtonClick asks its question.
  ui.betweenPages = [&](TNowPrintingdlg& d) {
    if (++pages == 2) {
      dialogs.questionAnswers.push_back(true);
      d.CancelButtonClick();
    }
  };
  EXPECT_FALSE(StartPrint(ProcessContext(), b));
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_TRUE(printer.jobs[0].aborted);
  // The job is aborted, not ended, and its sheet list ends with an empty third sheet.
  EXPECT_EQ(printer.Sheets(), (Sheets{"d1", "d2", ""}));
  EXPECT_EQ(dialogs.shown.back().text, Sjis("印刷を中止しますか？"));
  EXPECT_TRUE(ui.closed);
}

TEST_F(PrintingRunTest, CancelAnsweredNoGoesOn) {
  TPVLMDEF& b = Block(PrintFile(3));
  int pages = 0;
  ui.betweenPages = [&](TNowPrintingdlg& d) {
    if (++pages == 1) {
      dialogs.questionAnswers.push_back(false);
      d.CancelButtonClick();
    }
  };
  EXPECT_TRUE(StartPrint(ProcessContext(), b));
  EXPECT_EQ(printer.Sheets(), (Sheets{"d1", "d2", "d3"}));
  // Answering no keeps the same job, which ends normally with all three sheets.
  EXPECT_TRUE(printer.jobs[0].ended);
}

TEST_F(PrintingRunTest, PageOffsetsFromThePrintableArea) {
  TPVLMDEF& b = Block(PrintFile(1));
  b.LeftMargin = 100;
  b.TopMargin = 0;
  printer.printable = {200, 287};
  EXPECT_TRUE(StartPrint(ProcessContext(), b));
  // The printable width falls short of 210 by 10, so the shift is rnd(10 / 2) = 5 mm, or 50 in
  // tenths of a millimetre, taken off the left margin.
  EXPECT_EQ(Engine().PageOffsetLeft, 100 - 5 * 10);
  EXPECT_EQ(Engine().PageOffsetTop, 0 - 5 * 10);  // rnd((297 - 287) / 2) = 5
}

TEST_F(PrintingRunTest, ZoomPrintsLarger) {
  TPVLMDEF& b = Block(PrintFile(1));
  b.Zoom = 12;
  EXPECT_TRUE(StartPrint(ProcessContext(), b));
  EXPECT_EQ(printer.jobs[0].pages[0].zoom, 12);
  b.Zoom = 16;  // above 15 prints at 100 %
  // The jobs are cleared so that jobs[0] is the second run's job.
  printer.jobs.clear();
  EXPECT_TRUE(StartPrint(ProcessContext(), b));
  EXPECT_EQ(printer.jobs[0].pages[0].zoom, 10);
}

TEST_F(PrintingRunTest, RefusalsSayWhyAndPrintNothing) {
  struct Case {
    std::string file, form, message;
  };
  testsupport::WriteFile(dir / "plain.vlm", "hello\r\n");
  const std::string good = PrintFile(1);
  const Case cases[] = {
      {dir / "none.vlm", "", "<" + (dir / "none.vlm") + Sjis("> が見つかりません。")},
      {dir / "plain.vlm", "", Sjis("<VELLOMAR>印刷データではありません。")},
      {good, dir / "none.vlf", "<" + (dir / "none.vlf") + Sjis("> が見つかりません。")},
  };
  // Each refusal shows exactly one message. No print dialog is shown and no job is started.
  for (const Case& c : cases) {
    dialogs.shown.clear();
    EXPECT_FALSE(StartPrint(ProcessContext(), Block(c.file, c.form)));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, c.message);
  }
  EXPECT_TRUE(printer.jobs.empty());
  EXPECT_FALSE(ui.dialogShown);
}

TEST_F(PrintingRunTest, CancellingThePrintDialogPrintsNothing) {
  TPVLMDEF& b = Block(PrintFile(2));
  b.Orientation = 1;
  ui.answerOk = false;
  EXPECT_FALSE(StartPrint(ProcessContext(), b));
  EXPECT_TRUE(printer.jobs.empty());
  // The block's orientation 1 still reaches the printer settings as 2, although the dialog was
  // cancelled.
  EXPECT_EQ(printer.settings.dmOrientation, 2);
}

TEST_F(PrintingRunTest, CurrentPagePrintsOnePageOneCopy) {
  TPVLMDEF& b = Block(PrintFile(3, {{2, "ORIENTATION;1;\r\n"}}));
  b.Copie = 3;
  // The current page prints without a dialog, as one copy although Copie is 3, and in page 2's own
  // orientation.
  PrintCurrentPage(ProcessContext(), b, {b.FormFile.str(), b.DataFile.str()}, 2, 1);
  EXPECT_FALSE(ui.dialogShown);
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0].orientation, 1);
  EXPECT_EQ(printer.jobs[0].copies, 1);
  EXPECT_EQ(printer.Sheets(), (Sheets{"d2"}));
}

TEST_F(PrintingRunTest, AFailureInTheLoopIsLoggedAndTheJobDiscarded) {
  TPVLMDEF& b = Block(PrintFile(2));
  // An exception thrown between pages ends the run with false, aborts the job, and is logged under
  // the main loop's context.
  ui.betweenPages = [](TNowPrintingdlg&) { throw std::runtime_error("paper jam"); };
  EXPECT_FALSE(StartPrint(ProcessContext(), b));
  EXPECT_TRUE(printer.jobs[0].aborted);
  EXPECT_NE(log.Text().find(Sjis("PRINT.メイン:paper jam")), std::string::npos);
}

TEST_F(PrintingRunTest, ALoopThatCannotStartSaysWhyAndCloses) {
  Engine().DataFileName = dir / "gone.vlm";
  TStartPrintDlg start;
  // The printing dialog is built directly, with a data file name that does not exist.
  TNowPrintingdlg dialog(ProcessContext(), start, ui);
  dialog.PrintStart();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "<" + (dir / "gone.vlm") + Sjis("> が見つかりません。"));
  EXPECT_TRUE(ui.closed);
  // The failure shows one message, closes the dialog, and sets CancelRequested.
  EXPECT_TRUE(Engine().CancelRequested);
  EXPECT_TRUE(printer.jobs.empty());
}

TEST_F(PrintingRunTest, AnotherBlockIsTakenIntoTheEngines) {
  // A block that is not the engine's own is taken into VlmDef first. With PrnDlg false no dialog
  // is shown.
  TPVLMDEF other;
  other.DataFile.Assign(PrintFile(1));
  other.Orientation = 1;
  other.Zoom = 12;
  other.PrnDlg = false;
  EXPECT_TRUE(StartPrint(ProcessContext(), other));
  EXPECT_EQ(VlmDef().Zoom, 12);
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0].orientation, 1);
  EXPECT_EQ(printer.jobs[0].pages[0].zoom, 12);
  EXPECT_FALSE(ui.dialogShown);
}

TEST_F(PrintingRunTest, ABlockThatMayNotPrintOpensThePreview) {
  TPVLMDEF& b = Block(PrintFile(1));
  b.Permit = false;
  int previews = 0;
  // With Permit false, StartPrint calls the preview hook once and returns false without printing.
  ProcessContext().preview = [&](EngineContext&, TPVLMDEF&) { return ++previews > 0; };
  EXPECT_FALSE(StartPrint(ProcessContext(), b));
  ProcessContext().preview = nullptr;
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(printer.jobs.empty());
}

TEST_F(PrintingRunTest, FailuresAreLoggedUnderTheirContexts) {
  TPVLMDEF& b = Block(PrintFile(1));
  // Without a printing UI, StartPrint and PrintCurrentPage each log the failure under their own
  // context name.
  ProcessContext().printingUi = (nullptr);  // no printing dialog to show
  EXPECT_FALSE(StartPrint(ProcessContext(), b));
  PrintCurrentPage(ProcessContext(), b, {b.FormFile.str(), b.DataFile.str()}, 1, 0);
  const std::string text = log.Text();
  EXPECT_NE(text.find(Sjis("PRINT.開始:no printing dialog in this program")), std::string::npos)
      << text;
  EXPECT_NE(text.find(Sjis("PRINT.現在のページ:no printing dialog in this program")),
            std::string::npos)
      << text;
  EXPECT_TRUE(printer.jobs.empty());
}
