/*
 * Drives the main window of the balance check end to end. Before each test, a fresh system
 * database is made in the test object's scratch folders, a TForm1 is built on test answers for the
 * system and the application control, and a MainWindow is built over that form; cleanup tears all
 * of it down again. The tests cover layout, fonts and colours, the keyboard and accessibility,
 * closing during a start-up or a run, and full checks over fixture datasets, saving screenshots to
 * SCREENSHOT_DIR. The engine, face map and preview are installed once for the process in
 * initTestCase.
 */
#include "support/ProcessEngine.h"
#include "ui/MainWindow.h"

#include <QAccessible>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <QProgressBar>
#include <filesystem>
#include "catalogue/DataSentaku.h"
#include "core/SystemDef.h"
#include "data/DataModule.h"
#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "fixture/FixtureDb.h"
#include "fixture/Installation.h"
#include "platform/Language.h"
#include "platform/Version.h"
#include "preview/ImageDispForm.h"
#include "support/AccessibleTree.h"
#include "support/EngineLog.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"
#include "ui/CaptionPanel.h"
#include "ui/FaceMap.h"
#include "ui/PreviewWindow.h"
#include "ui/QtPrinter.h"
#include "ui/QtText.h"

class MainWindowTest : public QObject {
  Q_OBJECT

  testsupport::TempDir programData, documents;
  // The system's answers; init points its folders at the scratch folders.
  testsupport::TestSystemInfo system;
  // Counts ProcessMessages calls and records the end request; init replaces it with a fresh one
  // before each test.
  testsupport::TestAppControl control;
  // Installed for the life of the test object, so every box the window or the form shows is
  // recorded here instead of shown.
  testsupport::ScopedScriptedDialogs dialogs;
  // Destroyed after the window, which holds a reference to it.
  std::unique_ptr<app::TForm1> form;
  std::unique_ptr<ui::MainWindow> window;

  // Finds a child by object name; a missing one stops the whole run with qFatal instead of handing
  // a null to the test.
  template <typename T>
  T* Control(const char* name) {
    T* c = window->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
  }

  // A dataset whose opening balances the check lists.
  static fixture::RegisteredDataset YamadaWithFindings() {
    fixture::RegisteredDataset d;
    d.rec = 12;
    d.info.enttext = platform::Sjis("山田商店 令和5年度");
    d.info.shougou = platform::Sjis("株式会社 山田商店");
    d.balances = fixture::AccountWithSubAccounts("1130", "1550000");
    return d;
  }

  // The window shown, the check run through its button.
  void RunTheCheck() {
    // The run needs the dataset selection form, a global; each test that runs a check resets it
    // afterwards.
    catalogue::FDATASENTAKU = std::make_unique<catalogue::TFDATASENTAKU>();
    window->show();
    // The click is only sent once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(Control<QToolButton>("Button1"), Qt::LeftButton);
  }

 private slots:
  // Runs once: the Japanese catalogues, the face map, the engine with its fonts and printer, and
  // the preview, all in the process context that every test shares.
  void initTestCase() {
    // The operator's language, from the build's catalogues.
    platform::UseLanguage(platform::Language::Japanese);
    ui::InstallFaceMap();
    ui::StartEngine(engine::ProcessContext());
    ui::InstallPreview(engine::ProcessContext());
  }
  void init() {
    ui::InstallFaceMap();
    system.commonAppData = programData.path();
    system.documents = documents.path();
    // Installed beside the data, so that the error logs go into a folder of the test's.
    system.programFile = programData / "tools/bin/balance-check";
    // Creates the folder that programFile names.
    std::filesystem::create_directories(programData / "tools/bin");
    // A fresh control drops the counter, the end request and any onProcessMessages hook that an
    // earlier test left.
    control = testsupport::TestAppControl();
    // Created anew in each test, because cleanup removes the whole DADIDEVEVU tree.
    fixture::CreateSystemDatabase(programData / "DADIDEVEVU/ZAIMU/DATA");
    form = std::make_unique<app::TForm1>(control, system, engine::ProcessContext());
    // The window is made before FormCreate runs; descriptionAndStatusAtStart then finds what
    // FormCreate wrote in Memo1 and in the status bar.
    window = std::make_unique<ui::MainWindow>(*form);
    form->FormCreate();
  }
  void cleanup() {
    // The window goes first, since it holds a reference to the form.
    window.reset();
    form.reset();
    // The data module is a global; it is reset so that the next init starts without it.
    data::DM.reset();
    std::filesystem::remove_all(programData / "DADIDEVEVU");
  }

  void windowFrame() {
    QCOMPARE(window->windowTitle(), QString::fromUtf8("コンバートデータ残高エラーチェック"));
    QCOMPARE(window->size(), QSize(674, 441));
    QCOMPARE(window->palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
    QCOMPARE(QFontInfo(window->font()).family(), QStringLiteral("IPAPGothic"));
    // Checked as a pixel size; a font set in points would give -1 here.
    QCOMPARE(window->font().pixelSize(), 15);
  }

  void controlPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    auto row = [](const char* name, QRect r, const char* text) {
      QTest::newRow(name) << QString::fromLatin1(name) << r << QString::fromUtf8(text);
    };
    // Panel5 spans the window's top band; the other rows are the controls placed on it and below
    // it.
    row("Panel5", QRect(0, 0, 674, 97), "");
    row("Panel1", QRect(18, 16, 90, 22), "　データパス");
    row("Panel2", QRect(18, 40, 90, 22), "　商号");
    row("Panel3", QRect(18, 64, 90, 22), "　会計期間");
    row("Edit1", QRect(111, 16, 550, 21), "");
    row("Edit2", QRect(111, 40, 550, 21), "");
    row("Edit3", QRect(111, 64, 550, 21), "");
    row("Memo1", QRect(20, 120, 525, 265), "");
    row("Button1", QRect(560, 120, 100, 33), "残高チェック");
    row("Button2", QRect(560, 160, 100, 33), "印刷･プレビュー");
    row("Button3", QRect(560, 352, 100, 29), "閉じる");
    row("StatusBar", QRect(0, 413, 674, 28), "");
  }

  void controlPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QWidget* c = window->findChild<QWidget*>(name);
    QVERIFY2(c, qPrintable(name));
    // Places are in the window's client coordinates, whatever the parent panel.
    QCOMPARE(QRect(c->mapTo(window.get(), QPoint(0, 0)), c->size()), place);
    // Only buttons, caption panels and edits have their text compared; for the memo and the status
    // bar the text column is not checked.
    if (auto* b = qobject_cast<QToolButton*>(c)) QCOMPARE(b->text(), text);
    if (auto* p = qobject_cast<ui::CaptionPanel*>(c)) QCOMPARE(p->text(), text);
    if (auto* e = qobject_cast<QLineEdit*>(c)) QCOMPARE(e->text(), text);
  }

  void controlSettings() {
    auto* memo = Control<QPlainTextEdit>("Memo1");
    QCOMPARE(QFontInfo(memo->font()).family(), QStringLiteral("IPAGothic"));
    QCOMPARE(memo->font().pixelSize(), 15);
    // Fixed pitch: half-width glyphs share one advance, full-width ones take two.
    QFontMetricsF fm(memo->font());
    // Equal widths for i and W show a fixed-pitch face.
    QCOMPARE(fm.horizontalAdvance(QChar('i')), fm.horizontalAdvance(QChar('W')));
    // For example, if W is 7.5 px wide, 財 must be 15 px wide.
    QCOMPARE(fm.horizontalAdvance(QString::fromUtf8("財")), 2 * fm.horizontalAdvance(QChar('W')));
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(Control<QToolButton>("Button2")->font().pixelSize(), 13);
    for (const char* name : {"Button1", "Button2", "Button3"}) {
      QCOMPARE(Control<QToolButton>(name)->focusPolicy(), Qt::StrongFocus);
    }
    // Panel5 takes no input, but its edits are not greyed out.
    QVERIFY(Control<QWidget>("Panel5")->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(Control<QLineEdit>("Edit1")->isEnabled());
    // With NoFocus, Tab never stops on the edits, which keyboardDrivesTheWindow relies on.
    QCOMPARE(Control<QLineEdit>("Edit1")->focusPolicy(), Qt::NoFocus);
  }

  void descriptionAndStatusAtStart() {
    QStringList expected;
    // Built from the same description lines the form writes, so the test follows their wording.
    for (const std::string& line : app::DescriptionLines()) expected << ui::Q(line);
    QCOMPARE(Control<QPlainTextEdit>("Memo1")->toPlainText().split(QChar('\n')), expected);
    // Keeps the comparison above from passing with both sides empty.
    QCOMPARE(expected.size(), 7);
    QCOMPARE(Control<QLabel>("StatusText")->text(),
             QString::fromUtf8("[残高チェック]をクリックしてください。エラーリストを表示します。"));
    QVERIFY(!Control<QToolButton>("Button2")->isEnabled());
    QVERIFY(Control<QToolButton>("Button1")->isEnabled());
  }

  void viewFollowsTheForm() {
    // Index 1 is Edit1 and 2 is Edit2; the window follows the form's calls as they are made.
    form->SetEditText(1, "/srv/corvant/data/0003");
    form->SetEditText(2, platform::Sjis("株式会社 山田商店"));
    form->SetButton2Enabled(true);
    // Memo1Add appends, so the line comes last, after the description.
    form->Memo1Add(platform::Sjis("0003 株式会社 山田商店"));
    QCOMPARE(Control<QLineEdit>("Edit1")->text(), QStringLiteral("/srv/corvant/data/0003"));
    QCOMPARE(Control<QLineEdit>("Edit2")->text(), QString::fromUtf8("株式会社 山田商店"));
    QVERIFY(Control<QToolButton>("Button2")->isEnabled());
    QVERIFY(Control<QPlainTextEdit>("Memo1")->toPlainText().endsWith(
        QString::fromUtf8("0003 株式会社 山田商店")));
  }

  void closeButtonRequestsTheEnd() {
    window->show();
    // The window is shown first, so that the click reaches the button.
    QTest::mouseClick(Control<QToolButton>("Button3"), Qt::LeftButton);
    // Close asks for the end both through the form's flag and through the control's terminate
    // flag.
    QVERIFY(form->StopRequested);
    QVERIFY(control.Terminated());
  }

  void titleBarCloseDuringARunKeepsTheWindow() {
    window->show();
    form->Running = true;
    // While Running is set, close returns false and the window stays, yet the end is still
    // requested and ReportList is still there.
    QVERIFY(!window->close());
    QVERIFY(form->ReportList);
    QVERIFY(control.Terminated());
    form->Running = false;
    // Once the run is over, the same close succeeds and ReportList is gone.
    QVERIFY(window->close());
    QVERIFY(!form->ReportList);
  }

  // A close while the start-up waits for the system database keeps the window until the wait
  // is over, and says so in words of the start-up, not of a check run.
  void closeDuringTheStartUpSaysItIsStopping() {
    window->show();
    form->Starting = true;
    QVERIFY(!window->close());
    QCOMPARE(Control<QLabel>("StatusText")->text(),
             QString::fromUtf8(
                 "起動を中止しています。システムデータベースへの接続が終わると終了します。"));
    // The end is requested at once, even though the window stays.
    QVERIFY(control.Terminated());
    form->Starting = false;
    QVERIFY(window->close());
  }

  void checkRunFillsTheWindow() {
    // Two datasets with findings in the installation this window reads.
    fixture::Installation inst(programData.path());
    fixture::RegisteredDataset d = YamadaWithFindings();
    inst.AddDataset(d);
    // The same dataset is added again under registration numbers 14 and 16, each time with its own
    // name and balances.
    d.rec = 14;
    d.info.enttext = platform::Sjis("健和会 令和5年度");
    d.balances = fixture::AccountWithSubAccounts("5210", "360000");
    inst.AddDataset(d);
    // And one whose database was deleted: named below the findings.
    d.rec = 16;
    d.info.enttext = platform::Sjis("田中建設 令和4年度");
    // Registered without its database, so the run cannot open it.
    d.createDatabase = false;
    inst.AddDataset(d);
    // Counted so that the run's own box can be told apart from any earlier ones.
    const size_t boxesBefore = dialogs.shown.size();
    RunTheCheck();
    QStringList lines = Control<QPlainTextEdit>("Memo1")->toPlainText().split(QChar('\n'));
    QCOMPARE(lines.size(), 11);
    // The unreadable dataset comes after the findings: its heading at index 8, its line at 9.
    QCOMPARE(lines[8], QString::fromUtf8("[確認できなかったデータ]"));
    // Registration numbers are padded to three places: 16 shows as "[ 16]".
    QCOMPARE(lines[9], QString::fromUtf8("[ 16] 田中建設 令和4年度"));
    QCOMPARE(lines[2], QString::fromUtf8("[ 12][2023/04/01～2024/03/31] 山田商店 令和5年度"));
    QCOMPARE(lines[3], QString::fromUtf8("     [131] 普通預金"));
    QCOMPARE(lines[6], QString::fromUtf8("     [721] 地代家賃"));
    QVERIFY(Control<QToolButton>("Button2")->isEnabled());
    QCOMPARE(
        Control<QLabel>("StatusText")->text(),
        QString::fromUtf8("エラーチェックが終了しました。確認できなかったデータが1件あります。"));
    // The path edit is left empty after the run.
    QVERIFY(Control<QLineEdit>("Edit1")->text().isEmpty());
    QVERIFY2(!Control<QWidget>("Progress")->isVisible(), "no run is going");
    // A box ends the run: the dataset, what failed, where and why, and the log that keeps it.
    QCOMPARE(dialogs.shown.size(), boxesBefore + 1);
    const testsupport::ShownDialog& box = dialogs.shown.back();
    QCOMPARE(platform::Cp932ToUtf8(box.caption), std::string("確認できなかったデータ"));
    QCOMPARE(box.icon, platform::MessageIcon::Warning);
    const QString text = QString::fromStdString(platform::Cp932ToUtf8(box.text));
    // The lines of the box are separated by carriage returns, two of them between the count and
    // the dataset.
    QVERIFY2(text.startsWith(QString::fromUtf8("確認できなかったデータが1件あります。\r\r[ 16] "
                                               "田中建設 令和4年度 を確認できませんでした: "
                                               "データベース ")),
             qPrintable(text));
    // The path of the failed database has the dataset's folder, 0016 for registration 16, followed
    // by the system's I/O error text.
    QVERIFY2(text.contains(QString::fromUtf8("0016/VOSKEN.fdb を開けませんでした: I/O error")),
             qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("FB_ERROR.LOG にも記録しました。")), qPrintable(text));
    // SCREENSHOT_DIR comes from the build; the folder is made if it is missing.
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QVERIFY(window->grab().save(QStringLiteral(SCREENSHOT_DIR "/main-window-after-check.png")));
    // Reset so that the next test does not reuse this run's selection form.
    catalogue::FDATASENTAKU.reset();
  }

  void checkListOpensInThePreview() {
    // Captures the engine's log output, so that the end of the test can require it to be empty.
    testsupport::EngineLogCapture log;
    fixture::Installation inst(programData.path());
    inst.AddDataset(YamadaWithFindings());
    RunTheCheck();
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    bool shown = false;
    // Queued before the click. The click opens the preview as a modal window, whose own event loop
    // runs this lambda; the lambda inspects the preview and closes it, which lets mouseClick
    // return.
    QTimer::singleShot(0, [&] {
      auto* preview = qobject_cast<ui::PreviewWindow*>(QApplication::activeModalWidget());
      QVERIFY(preview);
      shown = true;
      // A sheet that fits at some zoom on the screen used for the shot.
      preview->setWindowState(Qt::WindowNoState);
      preview->resize(1100, 1000);
      // The preview's FormCreate is called by hand before its zoom buttons are pressed.
      preview->Form().FormCreate();
      preview->Button(preview::Control::ZoomJustButton)->click();
      // Renders at once, so that the grab shows the page at the new zoom.
      preview->RenderNow();
      QVERIFY(preview->grab().save(QStringLiteral(SCREENSHOT_DIR "/preview-fit.png")));
      // Zooms in one step at a time until the zoom box reads 200%.
      while (preview->DispZoom()->text() != QStringLiteral("200%"))
        preview->Button(preview::Control::ZoomInButton)->click();
      preview->RenderNow();
      QVERIFY(preview->grab().save(QStringLiteral(SCREENSHOT_DIR "/preview-200.png")));
      QCOMPARE(preview->windowTitle(), QString::fromUtf8("チェックリスト"));
      QCOMPARE(preview->WherePage()->text(), QStringLiteral("1/1"));
      preview->Button(preview::Control::CloseButton)->click();
    });
    QTest::mouseClick(Control<QToolButton>("Button2"), Qt::LeftButton);
    // Proves the lambda ran, and so that the preview opened.
    QVERIFY(shown);
    // Any engine log text fails the test and is printed with the failure.
    QVERIFY2(log.Text().empty(), log.Text().c_str());
    catalogue::FDATASENTAKU.reset();
  }

  void progressWhileARunGoes() {
    window->show();
    // 3 of 50 shows the bar with the text "3 / 50"; 0 of 0 below hides it again.
    window->ProgressChanged(3, 50);
    auto* bar = window->findChild<QProgressBar*>(QStringLiteral("Progress"));
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->text(), QStringLiteral("3 / 50"));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QVERIFY(window->grab().save(QStringLiteral(SCREENSHOT_DIR "/main-window-progress.png")));
    window->ProgressChanged(0, 0);
    QVERIFY(!bar->isVisible());
  }

  void f1ShowsTheVersion() {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_F1);
    QMessageBox* box = nullptr;
    // Polled, since the box appears through the event loop, under the object name AboutBox.
    QTRY_VERIFY((box = window->findChild<QMessageBox*>(QStringLiteral("AboutBox"))) != nullptr);
    QVERIFY2(box->text().contains(QStringLiteral("balance-check ") +
                                  QString::fromLatin1(platform::kVersion)),
             qPrintable(box->text()));
    QCOMPARE(box->windowTitle(), QString::fromUtf8("バージョン情報"));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QVERIFY(box->grab().save(QStringLiteral(SCREENSHOT_DIR "/main-window-about.png")));
    box->accept();
    // After accept, the box must disappear from the window's children.
    QTRY_VERIFY(window->findChild<QMessageBox*>(QStringLiteral("AboutBox")) == nullptr);
  }

  // Without a mouse: Tab walks the text and the enabled buttons, F5 runs the check, Ctrl+P
  // opens the list, Space and Enter press the focused button; the tooltips name the keys.
  void keyboardDrivesTheWindow() {
    fixture::Installation inst(programData.path());
    inst.AddDataset(YamadaWithFindings());
    catalogue::FDATASENTAKU = std::make_unique<catalogue::TFDATASENTAKU>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    QCOMPARE(Control<QToolButton>("Button1")->toolTip(), QString::fromUtf8("残高チェック (F5)"));
    QCOMPARE(Control<QToolButton>("Button2")->toolTip(),
             QString::fromUtf8("印刷･プレビュー (Ctrl+P)"));
    // Sends Tab to whatever has the focus, or to the window if nothing has, and returns the name
    // of the new focus, or an empty name.
    auto focusAfterTab = [&] {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                      Qt::Key_Tab);
      return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    Control<QPlainTextEdit>("Memo1")->setFocus();
    QCOMPARE(focusAfterTab(), QStringLiteral("Button1"));
    // Button2 is disabled: Tab passes it by.
    QCOMPARE(focusAfterTab(), QStringLiteral("Button3"));
    QCOMPARE(focusAfterTab(), QStringLiteral("Memo1"));
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    // Button2 is still disabled, so Ctrl+P opens nothing.
    QVERIFY2(!QApplication::activeModalWidget(), "nothing to preview before a run");

    // The focused button shows a mark: its picture differs from the unfocused one's.
    auto* button1 = Control<QToolButton>("Button1");
    // Grabbed before focusing, to compare with the focused picture.
    const QImage unfocused = button1->grab().toImage();
    button1->setFocus();
    QTRY_VERIFY(button1->hasFocus());
    QVERIFY(button1->grab().toImage() != unfocused);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QVERIFY(window->grab().save(QStringLiteral(SCREENSHOT_DIR "/main-window-focus.png")));

    QTest::keyClick(window.get(), Qt::Key_F5);
    // Polled until the run ends and writes its final status.
    QTRY_COMPARE(Control<QLabel>("StatusText")->text(),
                 QString::fromUtf8("エラーチェックが終了しました。"));
    QVERIFY(Control<QToolButton>("Button2")->isEnabled());
    bool previewed = false;
    // Queued as in checkListOpensInThePreview: it runs inside the modal preview and closes it.
    QTimer::singleShot(0, [&] {
      auto* preview = qobject_cast<ui::PreviewWindow*>(QApplication::activeModalWidget());
      previewed = preview != nullptr;
      if (preview) preview->Button(preview::Control::CloseButton)->click();
    });
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(previewed);

    // Enter on the focused Close button asks for the end, as a click does.
    Control<QToolButton>("Button3")->setFocus();
    QTest::keyClick(Control<QToolButton>("Button3"), Qt::Key_Return);
    // Polled, since the key press reaches the button through the event loop.
    QTRY_VERIFY(control.Terminated());
    catalogue::FDATASENTAKU.reset();
  }

  // The findings show a caret where the focus is, and Ctrl+End / Ctrl+Home go to their end and
  // top; a run started from them (F5) gives them the focus back, one started by Enter on
  // 残高チェック gives it back to 残高チェック.
  void theFindingsTakeTheKeysOfAText() {
    auto* memo = Control<QPlainTextEdit>("Memo1");
    // Two hundred lines, so that Memo1 scrolls and the End and Home checks mean something.
    for (int i = 0; i < 200; ++i) form->Memo1Add("line " + std::to_string(i));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QVERIFY(memo->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QScrollBar* v = memo->verticalScrollBar();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(memo->textCursor().atEnd());
    // One short of the maximum is accepted.
    QVERIFY2(v->value() >= v->maximum() - 1, "the end is shown");
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(memo->textCursor().atStart());
    QCOMPARE(v->value(), 0);

    catalogue::FDATASENTAKU = std::make_unique<catalogue::TFDATASENTAKU>();
    // F5 is sent to the memo itself, and the run must give the focus back to it.
    QTest::keyClick(memo, Qt::Key_F5);
    // Button1 is enabled again once the run is over.
    QTRY_VERIFY(Control<QToolButton>("Button1")->isEnabled());
    QTRY_VERIFY(memo->hasFocus());
    auto* button1 = Control<QToolButton>("Button1");
    button1->setFocus();
    QTest::keyClick(button1, Qt::Key_Return);
    QTRY_VERIFY(button1->isEnabled());
    QTRY_VERIFY(button1->hasFocus());
    catalogue::FDATASENTAKU.reset();
  }

  // While a run goes its button and the list's are disabled; afterwards they are as before.
  void aRunDisablesItsButtons() {
    fixture::Installation inst(programData.path());
    inst.AddDataset(YamadaWithFindings());
    // Enabled beforehand, so that the final check shows the state restored after the run.
    form->SetButton2Enabled(true);
    std::vector<std::pair<bool, bool>> during;
    // Called from each ProcessMessages during the run, it samples the states of both buttons.
    control.onProcessMessages = [&](int) {
      during.emplace_back(Control<QToolButton>("Button1")->isEnabled(),
                          Control<QToolButton>("Button2")->isEnabled());
    };
    RunTheCheck();
    // Shows that the run did call ProcessMessages, so the loop below checked something.
    QVERIFY(!during.empty());
    for (const auto& [button1, button2] : during) {
      QVERIFY(!button1);
      QVERIFY(!button2);
    }
    QVERIFY(Control<QToolButton>("Button1")->isEnabled());
    QVERIFY(Control<QToolButton>("Button2")->isEnabled());
    control.onProcessMessages = nullptr;
    catalogue::FDATASENTAKU.reset();
  }

  // Close during a run: the status bar says at once that the run is stopping, by either way
  // of closing.
  void closeDuringARunSaysItIsStopping() {
    const QString stopping =
        QString::fromUtf8("チェックを中止しています。確認中のデータが終わると終了します。");
    // One pass with the Close button, one with the title bar.
    for (const bool titleBar : {false, true}) {
      window->show();
      QVERIFY(QTest::qWaitForWindowExposed(window.get()));
      form->Running = true;
      if (titleBar) {
        QVERIFY(!window->close());
      } else {
        QTest::mouseClick(Control<QToolButton>("Button3"), Qt::LeftButton);
      }
      QCOMPARE(Control<QLabel>("StatusText")->text(), stopping);
      // Button3 stays disabled while the run stops.
      QVERIFY(!Control<QToolButton>("Button3")->isEnabled());
      form->Running = false;
      // cleanup and then init give the second pass a fresh form, window and control, since the
      // framework runs them only between test functions.
      cleanup();
      init();
    }
  }

  // The window is a frame with its title for assistive technology, and no group in it is
  // nameless.
  void accessibleTree() {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window.get());
    QVERIFY(top);
    QCOMPARE(top->role(), QAccessible::Window);
    QCOMPARE(top->text(QAccessible::Name), QString::fromUtf8("コンバートデータ残高エラーチェック"));
    // The list of unnamed groups must be empty.
    QCOMPARE(testsupport::UnnamedContainers(top), QStringList());
  }

  // What assistive technology reads: every control named in Japanese, the caption panels
  // labelling their fields.
  void accessibleNames() {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const std::pair<const char*, const char*> names[] = {
        {"Edit1", "データパス"},   {"Edit2", "商号"},           {"Edit3", "会計期間"},
        {"Memo1", "チェック結果"}, {"Button1", "残高チェック"}, {"Button2", "印刷･プレビュー"},
        {"Button3", "閉じる"},     {"Progress", "進捗"},
    };
    for (const auto& [object, name] : names) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Control<QWidget>(object));
      QVERIFY2(a, object);
      QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(name));
    }
    // Each EditN has exactly one label relation, and it points to PanelN.
    for (int i = 1; i <= 3; ++i) {
      auto* edit = Control<QLineEdit>(qPrintable(QStringLiteral("Edit%1").arg(i)));
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
      const auto labels = a->relations(QAccessible::Label);
      QCOMPARE(labels.size(), 1);
      QCOMPARE(labels[0].first->object()->objectName(), QStringLiteral("Panel%1").arg(i));
    }
  }

  void screenshot() {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QImage shot = window->grab().toImage();
    // The grab has the window's size: 674 by 441.
    QCOMPARE(shot.size(), QSize(674, 441));
    QVERIFY(shot.save(QStringLiteral(SCREENSHOT_DIR "/main-window.png")));
    // The description is drawn: the memo area holds dark text pixels.
    int dark = 0;
    // A band inside Memo1 (x 20 to 545, y 120 to 385), kept clear of its edges; a pixel with a
    // gray value below 100 counts as text.
    for (int y = 125; y < 200; ++y)
      for (int x = 25; x < 520; ++x) dark += qGray(shot.pixel(x, y)) < 100;
    QVERIFY2(dark > 500, qPrintable(QString::number(dark)));
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
