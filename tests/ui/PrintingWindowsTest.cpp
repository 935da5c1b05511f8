// The printing dialog on the offscreen platform: its look, its 500 ms timer that runs the
// page loop once, and its Cancel button; the printer is a recording one.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>
#include <fstream>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/PrintingRun.h"
#include "engine/RunBlock.h"
#include "platform/Cp932.h"
#include "preview/ImageDispForm.h"
#include "preview/ShowPreview.h"
#include "support/ProcessEngine.h"
#include "support/RecordingPrinter.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"
#include "ui/FaceMap.h"
#include "ui/PreviewWindow.h"
#include "ui/PrintingWindows.h"
#include "ui/QtPrinter.h"

using platform::Sjis;

// One fixture object serves every test: init gives each test a fresh folder, fresh scripted
// dialogs and an engine whose printer settings wrap the recording printer, and cleanup takes them
// down in reverse order.
class PrintingWindowsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> dir;
  // Queued answers for the engine's question and file boxes, and a record of the boxes shown;
  // replaced for each test in init.
  std::unique_ptr<testsupport::ScopedScriptedDialogs> dialogs;
  // Lives as long as the fixture, so init clears its jobs; onNewPage, when set, runs as each sheet
  // begins.
  testsupport::RecordingPrinter printer;
  // Current() is the printing dialog while one is shown and null once it has closed.
  ui::QtPrintingUi qtUi{engine::ProcessContext()};

  // Writes a print file of the given number of pages, page p holding the text dp, and points the
  // engine's shared block at it. With pages 3 the body is d1, E;, d2, E;, d3: E; comes only
  // between pages, so no empty sheet follows the last.
  engine::TPVLMDEF& Block(int pages) {
    std::string text =
        "*VELLOMAR*" + std::string(60, '*') + "\r\n" + std::string(61, '*') + "VELLOMAR*\r\n";
    for (int p = 1; p <= pages; ++p) {
      text += "TEXT;100;100;d" + std::to_string(p) + ";\r\n";
      if (p < pages) text += "E;\r\n";
    }
    // Binary, so the CRLF line ends reach the file as written.
    std::ofstream(*dir / "doc.vlm", std::ios::binary) << text;
    engine::TPVLMDEF& b = engine::VlmDef();
    // The block belongs to the engine and outlives each test, so it is reset to its defaults
    // before being filled.
    b = engine::TPVLMDEF();
    b.DataFile.Assign(*dir / "doc.vlm");
    b.DocTitle.Assign("doc");
    b.PrnDlg = false;
    return b;
  }

 private slots:
  void initTestCase() { ui::InstallFaceMap(); }
  void init() {
    dir = std::make_unique<testsupport::TempDir>();
    dialogs = std::make_unique<testsupport::ScopedScriptedDialogs>();
    engine::EngineStartUp();
    printer.jobs.clear();
    engine::Engine().PrinterSettings =
        std::make_unique<engine::TVDBPrint>(printer, engine::ProcessContext());
    engine::Engine().EngineReady = true;
    // The engine opens its printing dialog through this pointer, so StartPrint in the tests shows
    // qtUi's dialog.
    engine::ProcessContext().printingUi = (&qtUi);
  }
  void cleanup() {
    engine::ProcessContext().printingUi = (nullptr);
    engine::EngineShutDown();
    dialogs.reset();
    dir.reset();
  }

  void theDialogRunsTheLoopOnceAndCloses() {
    engine::TPVLMDEF& b = Block(3);
    bool looked = false;
    QElapsedTimer clock;
    // Fires inside the modal loop that StartPrint runs, 100 ms in, so before the dialog's 500 ms
    // timer has started the page loop.
    QTimer::singleShot(100, [&] {
      ui::NowPrintingDialog* d = qtUi.Current();
      QVERIFY(d && d->isVisible());
      QCOMPARE(d->windowTitle(), QString::fromUtf8("印刷"));
      QCOMPARE(d->size(), QSize(280, 125));
      QCOMPARE(d->findChild<QLabel*>("PrintMessage")->text(), QString::fromUtf8(" 印刷中です。"));
      QCOMPARE(d->CancelButton()->text(), QString::fromUtf8("ｷｬﾝｾﾙ"));
      QCOMPARE(d->CancelButton()->geometry(), QRect(99, 92, 86, 28));
      QVERIFY(printer.jobs.empty());  // the loop waits for the timer
      QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
      QVERIFY(d->grab().save(QStringLiteral(SCREENSHOT_DIR "/printing-dialog.png")));
      looked = true;
    });
    clock.start();
    QVERIFY(engine::StartPrint(engine::ProcessContext(), b));
    QVERIFY(looked);
    // StartPrint returns only after the dialog's timer has run the loop, so at least 500 ms have
    // passed.
    QVERIFY(clock.elapsed() >= 500);
    QCOMPARE(printer.jobs.size(), size_t(1));
    QCOMPARE(printer.Sheets(), (std::vector<std::string>{"d1", "d2", "d3"}));
    QVERIFY(!qtUi.Current());
  }

  void cancelBeforeTheLoopPrintsNothing() {
    engine::TPVLMDEF& b = Block(2);
    // The answer to the confirmation that Cancel asks: yes, stop printing.
    dialogs->questionAnswers.push_back(true);
    // Clicked at 100 ms, before the 500 ms timer, so the page loop never runs and StartPrint
    // returns false.
    QTimer::singleShot(100, [&] { qtUi.Current()->CancelButton()->click(); });
    QVERIFY(!engine::StartPrint(engine::ProcessContext(), b));
    // The scripted dialogs record text in CP932, hence Sjis.
    QCOMPARE(dialogs->shown.back().text, Sjis("印刷を中止しますか？"));
    QVERIFY(printer.jobs.empty());
  }

  void thePrintDialogOffersThePagesAndGivesTheChoice() {
    ui::StartEngine(engine::ProcessContext());  // the print dialog works on the program's printer
    engine::TStartPrintDlg d;
    d.AllowPageNumbers = true;
    d.MinPage = 1;
    d.MaxPage = d.ToPage = 7;
    d.FromPage = 1;
    bool driven = false;
    QTimer::singleShot(200, [&] {
      // ShowPrintDialog blocks in the dialog's modal loop; 200 ms later the dialog is the active
      // modal widget and is driven from here.
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      QCOMPARE(dialog->minPage(), 1);
      QCOMPARE(dialog->maxPage(), 7);
      QVERIFY(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
      QVERIFY(dialog->testOption(QAbstractPrintDialog::PrintCollateCopies));
      // Qt's own child widgets, found by their object names; QVERIFY2 says which controls were
      // looked for if any is missing.
      auto* range = dialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
      auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
      auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
      QVERIFY2(range && from && to, "the dialog's page-range controls");
      range->setChecked(true);
      from->setValue(2);
      to->setValue(3);
      driven = true;
      // Accepted only after the range is set, so ShowPrintDialog reads pages 2 to 3 back into d.
      dialog->accept();
    });
    QVERIFY(qtUi.ShowPrintDialog(d));
    QVERIFY(driven);
    QVERIFY(d.PageRange);
    QCOMPARE(d.FromPage, 2);
    QCOMPARE(d.ToPage, 3);
  }

  // The whole way from the preview's print button to the printer's output: Qt's print
  // dialog (told to print to a file, so the run does not depend on the machine's queues),
  // then the printing dialog and its page loop on the program's printer.
  void thePreviewsPrintButtonPrints() {
    ui::StartEngine(engine::ProcessContext());
    ui::InstallPreview(engine::ProcessContext());
    engine::TPVLMDEF& b = Block(2);
    b.PrnDlg = true;
    b.Title.Assign("doc");
    const QString pdf = QString::fromStdString(*dir / "out.pdf");
    bool printed = false;
    // The window factory that ShowPreview calls. Its zero timer runs once the preview's modal loop
    // is going: the form is created, a 200 ms timer is armed for Qt's print dialog, and the print
    // button is clicked; closing the window afterwards lets ShowPreview return.
    const auto window = [&](engine::EngineContext& context, engine::TPVLMDEF& block) {
      auto window = std::make_unique<ui::PreviewWindow>(context, block);
      ui::PreviewWindow* w = window.get();
      // With w as context, the timer is dropped if the window is destroyed before it fires.
      QTimer::singleShot(0, w, [&, w] {
        w->Form().FormCreate();
        QTimer::singleShot(200, [&] {
          auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
          QVERIFY(dialog);
          dialog->accept();
          // Set right after accept and before this handler returns, so the file name is on the
          // dialog's printer before the printing run goes on.
          dialog->printer()->setOutputFileName(pdf);
        });
        w->Button(preview::Control::PrintButton)->click();
        printed = true;
        w->close();
      });
      return std::unique_ptr<preview::ModalPreview>(std::move(window));
    };
    QVERIFY(preview::ShowPreview(engine::ProcessContext(), b, window));
    QVERIFY(printed);
    // The engine's printer keeps the file name across jobs, so it is cleared here; the folder it
    // names is removed in cleanup.
    ui::EnginePrinter(engine::ProcessContext())->Printer().setOutputFileName(QString());
    QFile out(pdf);
    QVERIFY2(out.open(QIODevice::ReadOnly), "the job was written");
    const QByteArray bytes = out.readAll();
    // Page objects are counted as /Type /Page followed by LF, CR or a space, which leaves out
    // /Type /Pages; Block(2) gives two.
    QVERIFY(bytes.startsWith("%PDF"));
    QCOMPARE(
        bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
        qsizetype(2));
  }

  // A file loaded into the preview is the one printed; the block keeps its own file.
  void aLoadedFilePrintsAndTheBlockKeepsItsFile() {
    ui::InstallPreview(engine::ProcessContext());
    engine::TPVLMDEF& b = Block(2);
    // Kept to show, after the run, that the block still names its own file.
    const std::string own = b.DataFile.str();
    const std::string loaded = *dir / "loaded.vlm";
    // Three sheets x1 to x3, unlike the block's two, so the printed sheets show which file was
    // used.
    std::ofstream(loaded, std::ios::binary)
        << "*VELLOMAR*" + std::string(60, '*') + "\r\n" + std::string(61, '*') +
               "VELLOMAR*\r\nTEXT;100;100;x1;\r\nE;\r\nTEXT;100;100;x2;\r\nE;\r\n"
               "TEXT;100;100;x3;\r\n";
    b.ImageOut = true;
    std::string fileDuringPrint;
    const auto window = [&](engine::EngineContext& context, engine::TPVLMDEF& block) {
      auto window = std::make_unique<ui::PreviewWindow>(context, block);
      ui::PreviewWindow* w = window.get();
      QTimer::singleShot(0, w, [&, w] {
        w->Form().FormCreate();
        // The file box's answer, queued before ImageOpen asks for it.
        dialogs->fileAnswers.push_back(loaded);
        w->Button(preview::Control::ImageOpen)->click();
        // Reads the block's file at each new sheet, so the check at the end also covers the time
        // of printing.
        printer.onNewPage = [&] { fileDuringPrint = b.DataFile.str(); };
        w->Button(preview::Control::PrintButton)->click();
        // The printer outlives this test, so the callback that captures its locals is dropped
        // here.
        printer.onNewPage = nullptr;
        w->close();
      });
      return std::unique_ptr<preview::ModalPreview>(std::move(window));
    };
    preview::ShowPreview(engine::ProcessContext(), b, window);
    QCOMPARE(printer.Sheets(), (std::vector<std::string>{"x1", "x2", "x3"}));
    QCOMPARE(b.DataFile.str(), own);
    QCOMPARE(fileDuringPrint, own);
  }

  void cancelDuringTheLoopStopsAfterThePage() {
    engine::TPVLMDEF& b = Block(5);
    // Confirms the cancel question with yes.
    dialogs->questionAnswers.push_back(true);
    // A click on Cancel as the third sheet starts; the loop hears it before drawing on it.
    printer.onNewPage = [&] {
      if (printer.jobs[0].pages.size() == 3) {
        // Queued, so the click arrives when the loop next handles events rather than inside the
        // printer's callback.
        QMetaObject::invokeMethod(qtUi.Current()->CancelButton(), "click", Qt::QueuedConnection);
      }
    };
    QVERIFY(!engine::StartPrint(engine::ProcessContext(), b));
    printer.onNewPage = nullptr;
    QCOMPARE(printer.jobs.size(), size_t(1));
    QVERIFY(printer.jobs[0].aborted);
    // d1 and d2 print whole; the third sheet is begun but stays empty, and no further sheets
    // start.
    QCOMPARE(printer.Sheets(), (std::vector<std::string>{"d1", "d2", ""}));
    QVERIFY(!qtUi.Current());
  }
};

QTEST_MAIN(PrintingWindowsTest)
#include "PrintingWindowsTest.moc"
