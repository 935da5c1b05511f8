// The preview window on the offscreen platform: opened through ShowPreview as the report
// component opens it, driven through its real buttons, scroll box and paint box.
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include <QGroupBox>
#include <QPushButton>
#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/PageLocation.h"
#include "engine/PageRenderer.h"
#include "engine/PrintFile.h"
#include "engine/PrintingRun.h"
#include "engine/RunBlock.h"
#include "engine/VdbPrint.h"
#include "platform/Cp932.h"
#include "preview/ImageDispForm.h"
#include "preview/ShowPreview.h"
#include "support/AccessibleTree.h"
#include "support/EngineLog.h"
#include "support/ProcessEngine.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"
#include "ui/BigHintWindow.h"
#include "ui/EditVLM.h"
#include "ui/FaceMap.h"
#include "ui/MarginWindow.h"
#include "ui/PreviewWindow.h"
#include "ui/QtPrinter.h"
#include "ui/QtText.h"

using platform::Sjis;
using preview::Control;

namespace {

// Builds a print-file header: a top line of "*VELLOMAR*" plus 60 asterisks (70 characters), a
// `[SETTING]` section with `FORMFILE` and any `extra` lines, then a bottom line of 61 asterisks
// plus "VELLOMAR*" (also 70 characters), all ending in CRLF.
std::string Header(const std::string& formFile, const std::string& extra = "") {
  return "*VELLOMAR*" + std::string(60, '*') + "\r\n*[SETTING]\r\n*FORMFILE=" + formFile + "\r\n" +
         extra + std::string(61, '*') + "VELLOMAR*\r\n";
}

// Pages of text, each with its number, separated by page-end records.
std::string Pages(int count, const std::string& onPage2 = "") {
  // Pages(2, X) produces, in order: page 1's TEXT and LINE records, "E;", then X, then page 2's
  // TEXT and LINE records. There is no "E;" after the last page.
  std::string text;
  for (int p = 1; p <= count; ++p) {
    if (p == 2) text += onPage2;
    text += "TEXT;100;100;PAGE " + std::to_string(p) + ";\r\nLINE;100;300;1800;300;\r\n";
    if (p < count) text += "E;\r\n";
  }
  return text;
}

void Write(const std::string& path, const std::string& text) {
  // The file is opened in binary mode so the CRLF line ends are written as they are. Any existing
  // file is replaced.
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// The temporary folder, the engine log capture and the scripted dialogs are rebuilt for every
// slot. `windowsMade` counts the windows the factory in `Run` creates.
class PreviewWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::TempDir> dir;
  std::unique_ptr<testsupport::EngineLogCapture> log;
  std::unique_ptr<testsupport::ScopedScriptedDialogs> dialogs;
  int windowsMade = 0;

  engine::TPVLMDEF& Block(const std::string& printFile, const std::string& formFile = "") {
    // This is the engine's shared block, reset to defaults and then filled in. Each call wipes the
    // settings from the previous call, and a test's later edits to the returned reference are what
    // the preview reads.
    engine::TPVLMDEF& b = engine::VlmDef();
    b = engine::TPVLMDEF();
    b.DataFile.Assign(printFile);
    b.FormFile.Assign(formFile);
    b.Title.Assign(Sjis("試算表"));
    return b;
  }

  // Opens the preview as Execute does and drives it once its set-up has run.
  bool Run(engine::TPVLMDEF& block, const std::function<void(ui::PreviewWindow&)>& drive) {
    // This is the window factory that `ShowPreview` calls. It counts each window it builds and
    // queues the test's drive on that window's event loop.
    const auto window = [&](engine::EngineContext& context, engine::TPVLMDEF& b) {
      ++windowsMade;
      auto window = std::make_unique<ui::PreviewWindow>(context, b);
      ui::PreviewWindow* w = window.get();
      // The zero-delay timer runs once the preview's event loop is turning. `FormCreate` and
      // `RenderNow` run first, so the drive finds the window set up and its first page drawn.
      QTimer::singleShot(0, w, [w, &drive] {
        w->Form().FormCreate();
        w->RenderNow();
        drive(*w);
        // If the drive left the window open, it is closed the way the title bar would close it.
        // That ends the preview with a true result.
        if (w->isVisible()) w->close();  // as the title bar closes it: the result stays true
      });
      return std::unique_ptr<preview::ModalPreview>(std::move(window));
    };
    // The result of `ShowPreview` is the test's answer: false for the Close button or Esc, true
    // for the title bar.
    return preview::ShowPreview(engine::ProcessContext(), block, window);
  }

  // A document of three pages in a window of 900 × 700 pixels, driven once it is on the screen.
  bool RunThreePagesShown(const std::function<void(ui::PreviewWindow&)>& drive) {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(3));
    // A `QVERIFY` failure inside a lambda returns only from that lambda, but the failure is still
    // recorded for the slot.
    return Run(Block(print), [&](ui::PreviewWindow& w) {
      w.resize(900, 700);
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      drive(w);
    });
  }

  // These read the two labels on the bar, which hold text such as "90%" and "1/3".
  static QString Zoom(ui::PreviewWindow& w) { return w.DispZoom()->text(); }
  static QString Where(ui::PreviewWindow& w) { return w.WherePage()->text(); }

 private slots:
  // The engine is started once for the whole run. `EngineReady` must be true afterwards, because
  // `engineNotReadyOrNoWindow` treats false as the state where no window opens.
  void initTestCase() {
    ui::InstallFaceMap();
    ui::StartEngine(engine::ProcessContext());
    ui::InstallBigHintWindow();
    QVERIFY(engine::Engine().EngineReady);
  }
  void init() {
    dir = std::make_unique<testsupport::TempDir>();
    log = std::make_unique<testsupport::EngineLogCapture>();
    dialogs = std::make_unique<testsupport::ScopedScriptedDialogs>();
    windowsMade = 0;
    // Orientation 0 and paper 9 are restored before each slot because slots such as
    // `landscapePagesTurnThePrinter` change the printer settings.
    engine::Engine().PrinterSettings->SetOrientation(0);
    engine::Engine().PrinterSettings->SetPaper(9);
  }
  void cleanup() {
    // These are released in reverse order of their creation in `init`.
    dialogs.reset();
    log.reset();
    dir.reset();
  }

  // Each row gives a bar control, its expected left edge in pixels, and its tooltip.
  void speedBar_data() {
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("hint");
    auto row = [](const char* name, Control c, int left, const char* hint) {
      QTest::newRow(name) << int(c) << left << QString::fromUtf8(hint);
    };
    row("CloseButton", Control::CloseButton, 6, "プレビューを中止する。");
    row("PrintButton", Control::PrintButton, 34, "印刷");
    row("PrintSetupButton", Control::PrintSetupButton, 60, "ﾌﾟﾘﾝﾀ設定");
    row("SB_MARGIN", Control::SB_MARGIN, 86, "上余白・左余白を設定します");
    row("ImageOut", Control::ImageOut, 120, "ファイルに保存");
    row("ImageOpen", Control::ImageOpen, 146, "ファイルの読込");
    row("ImageOpenCancel", Control::ImageOpenCancel, 172, "ファイルの読込を取り消す");
    row("ZoomJustButton", Control::ZoomJustButton, 211, "全体を表示する");
    row("SpeedButton3", Control::SpeedButton3, 237, "１００％表示");
    row("ZoomInButton", Control::ZoomInButton, 263, "拡大");
    row("ZoomOutButton", Control::ZoomOutButton, 290, "縮小");
    row("PgJump", Control::PgJump, 381, "ﾍﾟｰｼﾞ指定");
    row("TopPage", Control::TopPage, 408, "先頭ﾍﾟｰｼﾞ");
    row("PrevPage", Control::PrevPage, 435, "前ﾍﾟｰｼﾞ");
    row("NextPage", Control::NextPage, 462, "次ﾍﾟｰｼﾞ");
    row("LastPage", Control::LastPage, 489, "最終ﾍﾟｰｼﾞ");
    row("CurrentPage", Control::CurrentPage, 517, "現在のページを印刷");
  }
  void speedBar() {
    QFETCH(int, control);
    QFETCH(int, left);
    QFETCH(QString, hint);
    engine::TPVLMDEF& b = Block(*dir / "doc.vlm");
    // The window is built directly rather than through `ShowPreview`: construction alone lays out
    // the bar.
    ui::PreviewWindow w(engine::ProcessContext(), b);
    QToolButton* button = w.Button(Control(control));
    // Every button is 26 × 26 at y 2. Wider gaps, such as 86 to 120 and 172 to 211, separate the
    // groups of buttons.
    QCOMPARE(button->geometry(), QRect(left, 2, 26, 26));
    QVERIFY(button->autoRaise());
    QCOMPARE(button->toolTip(), hint);
    QCOMPARE(w.DispZoom()->geometry(), QRect(318, 3, 47, 24));
    QCOMPARE(w.WherePage()->geometry(), QRect(545, 3, 92, 24));
    QCOMPARE(w.windowTitle(), QString::fromUtf8("印刷ﾌﾟﾚﾋﾞｭｰ"));
    QCOMPARE(w.ImagePaintBox()->toolTip(), QString::fromUtf8("印刷可能範囲"));
    // These tooltip font checks depend on the hint window installed in `initTestCase`.
    QCOMPARE(QToolTip::font().pixelSize(), 16);
    QVERIFY(QToolTip::font().bold());
  }

  void closeButtonGivesFalseTitleBarTrue() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    QVERIFY(
        !Run(Block(print), [](ui::PreviewWindow& w) { w.Button(Control::CloseButton)->click(); }));
    QVERIFY(!Run(Block(print), [](ui::PreviewWindow& w) {
      QTest::keyClick(&w, Qt::Key_Escape);  // Esc is the Close button
    }));
    QVERIFY(Run(Block(print), [](ui::PreviewWindow& w) { w.close(); }));
    // Each of the three runs built exactly one window.
    QCOMPARE(windowsMade, 3);
  }

  void anotherWindowOfTheProgramDoesNotHideThePreview() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      QApplication::setActiveWindow(&w);
      QCOMPARE(QApplication::activeWindow(), &w);
      QWidget other;
      other.show();
      // After the other window takes the activation, the preview takes it back. `QTRY_COMPARE`
      // waits because this happens through queued events.
      QApplication::setActiveWindow(&other);  // the preview loses the activation to it
      QCoreApplication::processEvents();
      QTRY_COMPARE(QApplication::activeWindow(), &w);
    }));
  }

  void engineNotReadyOrNoWindow() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    // With the engine marked not ready, `ShowPreview` returns false without building a window,
    // showing a dialog or writing to the log. The flag is restored right away for the rest of the
    // slot.
    engine::Engine().EngineReady = false;
    QVERIFY(!Run(Block(print), [](ui::PreviewWindow&) {}));
    engine::Engine().EngineReady = true;
    QCOMPARE(windowsMade, 0);
    QVERIFY(dialogs->shown.empty());
    QVERIFY(log->Text().empty());
    // A null factory also gives false, but this time a log line starting "PREVIEW.開始:" is written.
    QVERIFY(!preview::ShowPreview(engine::ProcessContext(), Block(print), nullptr));
    QVERIFY(log->Text().find(Sjis("PREVIEW.開始:")) != std::string::npos);
  }

  void missingFilesOpenNoWindow_data() {
    QTest::addColumn<bool>("formMissing");
    QTest::newRow("print file") << false;
    QTest::newRow("form file") << true;
  }
  void missingFilesOpenNoWindow() {
    QFETCH(bool, formMissing);
    const std::string print = *dir / "doc.vlm";
    const std::string form = *dir / "none.vlf";
    // In the "print file" row nothing is written and the block points at `none.vlm`. In the "form
    // file" row the print file exists but its header names a form that does not.
    if (formMissing) Write(print, Header(form) + Pages(1));
    engine::TPVLMDEF& b = Block(formMissing ? print : *dir / "none.vlm", formMissing ? form : "");
    QVERIFY(!Run(b, [](ui::PreviewWindow&) {}));
    QCOMPARE(windowsMade, 0);
    // Either missing file produces exactly one message, naming that file in angle brackets.
    QCOMPARE(dialogs->shown.size(), size_t(1));
    const std::string missing = formMissing ? form : *dir / "none.vlm";
    QCOMPARE(dialogs->shown[0].text, "<" + missing + Sjis("> が見つかりません。"));
  }

  void opensAtTheLargestZoomThatFits() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(3));
    engine::TPVLMDEF& b = Block(print);
    bool ran = false;
    QVERIFY(Run(b, [&](ui::PreviewWindow& w) {
      ran = true;
      QVERIFY(w.windowState() & Qt::WindowMaximized);
      QCOMPARE(w.windowTitle(), QString::fromUtf8("試算表"));
      // The window manager maximises the window after it is shown: the zoom follows, to
      // the largest step at which A4 fits 1920 x 1050 (1020 high below the bar).
      w.resize(1920, 1050);
      QCOMPARE(Zoom(w), QStringLiteral("90%"));
      QCOMPARE(Where(w), QStringLiteral("1/3"));
      w.RenderNow();
      // The sheet is drawn: text pixels on the paint box's image.
      const QImage page = w.PageImage();
      int dark = 0;
      for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
      QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
    }));
    QVERIFY(ran);
  }

  void setUpFitsTheZoomToTheWindow_data() {
    QTest::addColumn<QSize>("size");
    // The step is in tenths, so the percentage shown is the step × 10; for example, 20 is shown as
    // "200%".
    QTest::addColumn<int>("expected");  // the step set-up takes
    QTest::newRow("large") << QSize(1900, 2400) << 20;
    QTest::newRow("medium") << QSize(1000, 1200) << 10;
    QTest::newRow("nothing fits: the block's") << QSize(300, 200) << 7;
  }
  void setUpFitsTheZoomToTheWindow() {
    QFETCH(QSize, size);
    QFETCH(int, expected);
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    engine::TPVLMDEF& b = Block(print);
    b.Zoom = 7;
    // The engine's current file names are set by hand, because this window is not opened through
    // `ShowPreview`.
    engine::Engine().FormFileName.clear();
    engine::Engine().DataFileName = print;
    ui::PreviewWindow w(engine::ProcessContext(), b);
    w.resize(size);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Form().FormCreate();
    QCOMPARE(Zoom(w), QString::number(expected * 10) + "%");
    // Zooming out and then fitting brings back the set-up step in two rows. In the 300 × 200 row,
    // fitting gives 60%, while set-up kept the block's 70%.
    w.Button(Control::ZoomOutButton)->click();
    w.Button(Control::ZoomJustButton)->click();
    QCOMPARE(Zoom(w), QString::number((expected == 7 ? 6 : expected) * 10) + "%");
    w.close();
  }

  // Run also with QT_SCALE_FACTOR=2: the page is drawn at the screen's own density.
  void drawsAtTheDevicePixelRatio() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      // With `QT_SCALE_FACTOR=2`, a 600 × 800 paint box would hold a 1200 × 1600 image with a
      // ratio of 2.
      const qreal ratio = w.devicePixelRatioF();
      if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
      }
      QCOMPARE(w.PageImage().devicePixelRatio(), ratio);
      QCOMPARE(w.PageImage().size(), w.ImagePaintBox()->size() * ratio);
    }));
  }

  void zoomStepsAndLimits() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      w.Button(Control::SpeedButton3)->click();
      QCOMPARE(Zoom(w), QStringLiteral("100%"));
      w.RenderNow();
      // `RenderCount` is read after an explicit render, so a second click on 100% can be shown to
      // trigger no new drawing.
      const int renders = w.RenderCount();
      const int width100 = w.ImagePaintBox()->width();
      w.Button(Control::SpeedButton3)->click();  // already 100 %: no redraw
      QCoreApplication::processEvents();
      QCOMPARE(w.RenderCount(), renders);
      // Zoom steps are 10%: fifteen clicks up from 100% would reach 250%, but the zoom stops at
      // 200%.
      for (int i = 0; i < 15; ++i) w.Button(Control::ZoomInButton)->click();
      QCOMPARE(Zoom(w), QStringLiteral("200%"));
      // At 200% the paint box is about twice as wide as at 100%. Up to 3 pixels of difference is
      // allowed for rounding.
      QVERIFY(qAbs(w.ImagePaintBox()->width() - 2 * width100) <= 3);
      // Twenty steps down from 200% would reach 0%, but the zoom stops at 50%.
      for (int i = 0; i < 20; ++i) w.Button(Control::ZoomOutButton)->click();
      QCOMPARE(Zoom(w), QStringLiteral("50%"));
      // Ctrl+= zooms in by one step, from 50% to 60%.
      QTest::keyClick(&w, Qt::Key_Equal, Qt::ControlModifier);
      QCOMPARE(Zoom(w), QStringLiteral("60%"));
      // This is one upward wheel notch (angle delta 120) with Ctrl held and no pixel delta. It
      // also zooms in by one step.
      QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::ControlModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(w.ScrollBox()->viewport(), &wheel);
      QCOMPARE(Zoom(w), QStringLiteral("70%"));
    }));
  }

  // A page turned to is the page drawn ahead on another thread, exactly as drawn then: the
  // same pixels as the page drawn afresh, form variables, hatches and colours included.
  void aTurnShowsThePageDrawnAhead() {
    const std::string form = *dir / "ahead.vlf", print = *dir / "ahead.vlm";
    // The form has a field "name" drawn in colour and a hatched box. Each page sets the field to
    // its own page number, so the drawn pages differ.
    Write(form, "&;100;600;name;;12;B;" + platform::Sjis("青") +
                    ";;LEFT;0;0;0;\r\nBOX;50;50;1200;900;1;0;0;" + platform::Sjis("薄網掛") +
                    ";1;\r\n");
    std::string pages;
    for (int p = 1; p <= 3; ++p) {
      pages += "@;name;" + platform::Sjis("頁") + std::to_string(p) + ";\r\nTEXT;" +
               std::to_string(100 * p) + ";1000;PAGE " + std::to_string(p) + ";\r\n";
      if (p < 3) pages += "E;\r\n";
    }
    Write(print, Header(form) + pages);
    QImage turnedTo, jumpedTo;
    int shownFromAhead = -1;
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      // Rendering after each turn lets the next page be drawn ahead, so both turns are served from
      // pages drawn ahead.
      w.Button(Control::NextPage)->click();
      w.RenderNow();
      w.Button(Control::NextPage)->click();
      w.RenderNow();
      QCOMPARE(Where(w), QStringLiteral("3/3"));
      shownFromAhead = w.PagesShownFromAhead();
      turnedTo = w.PageImage();
    }));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      // Jumping straight to the last page uses no page drawn ahead. Its image is the page drawn
      // afresh, and it is compared with the turned-to image.
      w.Button(Control::LastPage)->click();
      w.RenderNow();
      QCOMPARE(Where(w), QStringLiteral("3/3"));
      QCOMPARE(w.PagesShownFromAhead(), 0);
      jumpedTo = w.PageImage();
    }));
    QCOMPARE(shownFromAhead, 2);
    QVERIFY(!turnedTo.isNull());
    QVERIFY(turnedTo == jumpedTo);
  }

  // A change between the page drawn ahead and the turn (here the zoom) draws the page afresh.
  // A zoom while the next page is drawn ahead does not wait for that page: the drawing stops
  // at its next record. Page 2 here takes seconds (each of its pictures loads slowly).
  void aZoomDoesNotWaitForThePageDrawnAhead() {
    const std::string picture = *dir / "slow.bmp";
    // Only a two-byte file is written, because the replaced loader below ignores the path and
    // never reads it.
    Write(picture, "BM");
    std::string page2;
    // Page 2 holds 400 pictures. At 10 ms per load, drawing it takes at least 4 seconds.
    for (int i = 0; i < 400; ++i) page2 += "IMAGE;100;100;200;200;" + picture + ";0;\r\n";
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(2, page2));
    engine::EngineContext& context = engine::ProcessContext();
    // The process-wide loader is saved so it can be put back once the run ends.
    const engine::BitmapLoader original = context.bitmapLoader;
    std::atomic<int> loads{0};
    context.bitmapLoader = [&loads](const std::string&) -> std::optional<engine::Bitmap> {
      ++loads;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return engine::Bitmap{1, 1, {0xFFFFFF}};
    };
    double zoomSeconds = 0;
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      // Waiting for the first load makes sure page 2 is already being drawn ahead when the zoom is
      // clicked.
      QTRY_VERIFY(loads.load() > 0);  // page 2 is being drawn ahead
      const auto start = std::chrono::steady_clock::now();
      w.Button(Control::ZoomInButton)->click();
      w.RenderNow();
      zoomSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      QCOMPARE(Where(w), QStringLiteral("1/2"));
    }));
    const int loadsAtEnd = loads.load();
    context.bitmapLoader = original;
    // The zoom and its redraw must finish within 1.5 seconds, far less than the 4 seconds a full
    // draw of page 2 would take.
    QVERIFY2(zoomSeconds < 1.5, qPrintable(QString::number(zoomSeconds)));
    // Neither the abandoned page nor the one begun after the zoom was drawn to its end.
    QVERIFY2(loadsAtEnd < 2 * 400, qPrintable(QString::number(loadsAtEnd)));
    QVERIFY2(log->Text().empty(), log->Text().c_str());
  }

  void aChangeBeforeTheTurnDrawsThePageAfresh() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(3));
    QImage turnedTo, jumpedTo;
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      // The zoom changes before the page ahead can be used, so the turn draws page 2 afresh and no
      // page is served from ahead.
      w.Button(Control::ZoomOutButton)->click();
      w.Button(Control::NextPage)->click();
      w.RenderNow();
      QCOMPARE(w.PagesShownFromAhead(), 0);
      turnedTo = w.PageImage();
    }));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      w.Button(Control::ZoomOutButton)->click();
      // Here the render after the zoom lets page 2 be drawn ahead at the new zoom, so the turn is
      // served from ahead. The two images must match.
      w.RenderNow();
      w.Button(Control::NextPage)->click();
      w.RenderNow();
      QCOMPARE(w.PagesShownFromAhead(), 1);
      jumpedTo = w.PageImage();
    }));
    QVERIFY(turnedTo == jumpedTo);
  }

  void navigationAtBothEnds() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(3));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      // Writing "x" into the label shows that a turn rewrites it from the page state, even at the
      // first page, where the page does not change.
      w.WherePage()->setText("x");
      w.Button(Control::PrevPage)->click();
      QCOMPARE(Where(w), QStringLiteral("1/3"));
      w.Button(Control::NextPage)->click();
      QCOMPARE(Where(w), QStringLiteral("2/3"));
      // A turn also updates the engine's `CurrentPageNo`.
      QCOMPARE(engine::Engine().CurrentPageNo, 2);
      w.Button(Control::LastPage)->click();
      w.WherePage()->setText("x");
      w.Button(Control::NextPage)->click();
      QCOMPARE(Where(w), QStringLiteral("3/3"));
      QTest::keyClick(&w, Qt::Key_Home);
      QCOMPARE(Where(w), QStringLiteral("1/3"));
      QTest::keyClick(&w, Qt::Key_PageDown);
      QCOMPARE(Where(w), QStringLiteral("2/3"));
      QTest::keyClick(&w, Qt::Key_End);
      QCOMPARE(Where(w), QStringLiteral("3/3"));
      // Both turn buttons stay enabled at page 3 of 3; a turn past either end leaves the page
      // unchanged.
      QVERIFY(w.Button(Control::PrevPage)->isEnabled());
      QVERIFY(w.Button(Control::NextPage)->isEnabled());
    }));
  }

  // The keys of the previewers people know, sent to the page as the user reads it: a table of
  // key, then the zoom and page shown.
  void readersKeys() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(3));
    bool closedByKey = false;
    // Ctrl+W closes as the Close button does: the preview's result is false.
    QVERIFY(!Run(Block(print), [&](ui::PreviewWindow& w) {
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QWidget* page = w.ScrollBox();
      // The focus reaches the scroll box through events after the window is shown, so this waits
      // for it.
      QTRY_VERIFY(page->hasFocus());
      w.Button(Control::SpeedButton3)->click();
      struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        const char* zoom;
        const char* where;
      };
      // Each row gives a key, its modifiers, and the zoom and page expected afterwards. The keys
      // are applied in order, each starting from the state the previous row left.
      const Step steps[] = {
          {Qt::Key_Plus, Qt::NoModifier, "110%", "1/3"},
          {Qt::Key_Plus, Qt::KeypadModifier, "120%", "1/3"},
          {Qt::Key_Minus, Qt::NoModifier, "110%", "1/3"},
          {Qt::Key_Minus, Qt::KeypadModifier, "100%", "1/3"},
          {Qt::Key_Plus, Qt::ShiftModifier, "110%", "1/3"},  // + is Shift+; on a Japanese layout
          {Qt::Key_0, Qt::ControlModifier, "100%", "1/3"},
          {Qt::Key_Space, Qt::NoModifier, "100%", "2/3"},
          {Qt::Key_Space, Qt::NoModifier, "100%", "3/3"},
          {Qt::Key_Space, Qt::NoModifier, "100%", "3/3"},
          {Qt::Key_Backspace, Qt::NoModifier, "100%", "2/3"},
          {Qt::Key_PageUp, Qt::NoModifier, "100%", "1/3"},
          {Qt::Key_Plus, Qt::ControlModifier, "110%", "1/3"},
      };
      for (const Step& s : steps) {
        QTest::keyClick(page, static_cast<Qt::Key>(s.key), s.mods);
        QCOMPARE(Zoom(w), QString::fromLatin1(s.zoom));
        QCOMPARE(Where(w), QString::fromLatin1(s.where));
      }
      // Ctrl+W closes the window as the Close button does, which is why this run's result is
      // checked as false.
      QTest::keyClick(page, Qt::Key_W, Qt::ControlModifier);
      closedByKey = !w.isVisible();
    }));
    QVERIFY(closedByKey);
  }

  // Assistive technology reads the zoom and the page as values beside their names, and no
  // group of the preview is nameless.
  void accessibleTree() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(3));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      w.Button(Control::SpeedButton3)->click();
      w.Button(Control::NextPage)->click();
      auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
      };
      // The accessible name of each label joins its name and its current value.
      QCOMPARE(name(w.DispZoom()), QString::fromUtf8("表示倍率 100%"));
      QCOMPARE(name(w.WherePage()), QString::fromUtf8("ページ 2/3"));
      QCOMPARE(testsupport::UnnamedContainers(QAccessible::queryAccessibleInterface(&w)),
               QStringList());
    }));
  }

  // The keys of other viewers: Shift+Space goes back a page, Ctrl+End / Ctrl+Home to the last
  // and first, F fits the page as the fit button does, and Ctrl+G asks for a page offering the
  // one shown (the button offers page 1).
  void keysOfOtherViewers() {
    QVERIFY(RunThreePagesShown([&](ui::PreviewWindow& w) {
      QWidget* page = w.ScrollBox();
      QTRY_VERIFY(page->hasFocus());
      // The fitted zoom is recorded first, because F must give the same zoom as the fit button.
      w.Button(Control::ZoomJustButton)->click();
      const QString fitted = Zoom(w);
      w.Button(Control::SpeedButton3)->click();
      const struct {
        int key;
        Qt::KeyboardModifiers mods;
        QString zoom;
        const char* where;
      } steps[] = {
          {Qt::Key_End, Qt::ControlModifier, QStringLiteral("100%"), "3/3"},
          {Qt::Key_Space, Qt::ShiftModifier, QStringLiteral("100%"), "2/3"},
          {Qt::Key_Home, Qt::ControlModifier, QStringLiteral("100%"), "1/3"},
          {Qt::Key_Space, Qt::ShiftModifier, QStringLiteral("100%"), "1/3"},
          {Qt::Key_F, Qt::NoModifier, fitted, "1/3"},
          {Qt::Key_Space, Qt::NoModifier, fitted, "2/3"},
      };
      for (const auto& s : steps) {
        QTest::keyClick(page, static_cast<Qt::Key>(s.key), s.mods);
        QCOMPARE(Zoom(w), s.zoom);
        QCOMPARE(Where(w), QString::fromLatin1(s.where));
      }
      // The answer is queued before the key because the scripted input box takes its answer from
      // this queue when it opens.
      dialogs->inputAnswers.push_back("3");
      QTest::keyClick(page, Qt::Key_G, Qt::ControlModifier);
      QCOMPARE(dialogs->shown.back().caption, Sjis("ページ指定"));
      // Ctrl+G offers the page shown, 2, while the `PgJump` button offers 1.
      QCOMPARE(dialogs->shown.back().value, "2");
      QCOMPARE(Where(w), QStringLiteral("3/3"));
      w.Button(Control::PgJump)->click();
      QCOMPARE(dialogs->shown.back().value, "1");
    }));
  }

  // At 200 % a page is taller than the window: a page turned to by key or button is shown from
  // its top, and the wheel goes on past a page's end to the next page's top and back past its
  // top to the previous page's end.
  void aPageTurnedToShowsItsTop() {
    QVERIFY(RunThreePagesShown([&](ui::PreviewWindow& w) {
      while (Zoom(w) != QStringLiteral("200%")) w.Button(Control::ZoomInButton)->click();
      QScrollBar* v = w.ScrollBox()->verticalScrollBar();
      QTRY_VERIFY(v->maximum() > 0);
      // The view is scrolled to the page's bottom first, so a page turn that shows the next page's
      // top is visible in the scroll value dropping to 0.
      v->setValue(v->maximum());
      QTest::keyClick(w.ScrollBox(), Qt::Key_PageDown);
      QCOMPARE(Where(w), QStringLiteral("2/3"));
      QCOMPARE(v->value(), 0);
      v->setValue(v->maximum() / 2);
      w.Button(Control::NextPage)->click();
      QCOMPARE(Where(w), QStringLiteral("3/3"));
      QCOMPARE(v->value(), 0);

      auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.ScrollBox()->viewport(), &e);
      };
      wheel(120);  // at the top of page 3: back to the end of page 2
      QCOMPARE(Where(w), QStringLiteral("2/3"));
      QCOMPARE(v->value(), v->maximum());
      wheel(-120);  // at the end of page 2: on to the top of page 3
      QCOMPARE(Where(w), QStringLiteral("3/3"));
      QCOMPARE(v->value(), 0);
      wheel(-120);  // in the middle of a page the wheel scrolls
      QCOMPARE(Where(w), QStringLiteral("3/3"));
      QVERIFY(v->value() > 0);
      v->setValue(v->maximum());
      wheel(-120);  // the last page's end: nothing further
      QCOMPARE(Where(w), QStringLiteral("3/3"));

      // The arrows too go on past the page's edge: at fit, where the page barely scrolls, they
      // turn pages.
      w.resize(1100, 1400);
      w.Button(Control::ZoomJustButton)->click();
      // The fit is applied through layout events, so the test waits until the scroll range
      // shrinks.
      QTRY_VERIFY(v->maximum() < 40);
      QTest::keyClick(w.ScrollBox(), Qt::Key_Left);
      QCOMPARE(Where(w), QStringLiteral("2/3"));
      QTest::keyClick(w.ScrollBox(), Qt::Key_Up);
      QCOMPARE(Where(w), QStringLiteral("1/3"));
      QCOMPARE(v->value(), v->maximum());  // met at its end
      QTest::keyClick(w.ScrollBox(), Qt::Key_Down);
      QCOMPARE(Where(w), QStringLiteral("2/3"));
      QCOMPARE(v->value(), 0);
    }));
  }

  // Tab walks the page and every enabled button of the bar; each button is named by what it
  // does for assistive technology.
  void tabReachesTheSpeedBar() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(2));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QTRY_VERIFY(w.ScrollBox()->hasFocus());
      QSet<QString> reached;
      // Forty Tab presses are more than enough to go round every stop. The object name of each
      // widget that gets the focus is collected.
      for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QWidget* f = QApplication::focusWidget()) reached << f->objectName();
      }
      for (const char* name : {"CloseButton", "PrintButton", "ZoomInButton", "NextPage", "LastPage",
                               "PgJump", "ImagePaintScrollBox"}) {
        QVERIFY2(reached.contains(QString::fromLatin1(name)), name);
      }
      QVERIFY2(!reached.contains(QStringLiteral("ImageOpenCancel")), "a disabled button");
      QVERIFY2(!reached.contains(QStringLiteral("ImageDispForm")),
               "the window itself is no stop: a stop there shows nothing");
      // The page shows that it has the focus by a frame over its area, which keeps its size.
      QWidget* frame = w.ScrollBox()->findChild<QWidget*>(QStringLiteral("PageFocusFrame"));
      QVERIFY(frame);
      w.ScrollBox()->setFocus();
      QTRY_VERIFY(frame->isVisible());
      QCOMPARE(frame->geometry(), w.ScrollBox()->rect());
      const QImage framed = w.ScrollBox()->grab().toImage();
      QCOMPARE(framed.pixelColor(framed.width() / 2, 1), w.palette().color(QPalette::Highlight));
      w.Button(Control::PrintButton)->setFocus();
      QTRY_VERIFY(!frame->isVisible());
      // Each button's accessible name is the same text as its tooltip in `speedBar_data`.
      const std::pair<Control, const char*> names[] = {
          {Control::PrintButton, "印刷"},
          {Control::PgJump, "ﾍﾟｰｼﾞ指定"},
          {Control::TopPage, "先頭ﾍﾟｰｼﾞ"},
          {Control::CloseButton, "プレビューを中止する。"},
      };
      for (const auto& [control, name] : names) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w.Button(control));
        QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(name));
      }
      // Enter on a focused button presses it.
      w.Button(Control::NextPage)->setFocus();
      QTest::keyClick(w.Button(Control::NextPage), Qt::Key_Return);
      QTRY_COMPARE(Where(w), QStringLiteral("2/2"));
    }));
  }

  void pageJumpAnswers_data() {
    // The special answer "<cancel>" queues `nullopt`, which the scripted box treats as a cancel.
    QTest::addColumn<QString>("answer");  // "<cancel>" cancels the box
    QTest::addColumn<QString>("where");
    // Starting from page 2 of 3: "3" goes to page 3, "0" and "4" leave page 2, and both "abc" and
    // a cancel show page 1.
    QTest::newRow("in range") << "3"
                              << "3/3";
    QTest::newRow("zero") << "0"
                          << "2/3";
    QTest::newRow("above the count") << "4"
                                     << "2/3";
    QTest::newRow("not a number") << "abc"
                                  << "1/3";
    QTest::newRow("cancelled") << "<cancel>"
                               << "1/3";
  }
  void pageJumpAnswers() {
    QFETCH(QString, answer);
    QFETCH(QString, where);
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(3));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      // Turning to page 2 first lets an out-of-range answer be seen to leave the page where it
      // was.
      w.Button(Control::NextPage)->click();
      if (answer == "<cancel>") {
        dialogs->inputAnswers.push_back(std::nullopt);
      } else {
        dialogs->inputAnswers.push_back(answer.toStdString());
      }
      w.Button(Control::PgJump)->click();
      QCOMPARE(dialogs->shown.back().caption, Sjis("ページ指定"));
      QCOMPARE(dialogs->shown.back().text, Sjis("表示したいページ番号を入力してください"));
      QCOMPARE(Where(w), where);
    }));
  }

  void permitOffWithImageOut() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    engine::TPVLMDEF& b = Block(print);
    // With `Permit` off, every print button is disabled, while `ImageOut` on keeps saving and
    // opening available. Ctrl+P then shows no dialog.
    b.Permit = false;
    b.ImageOut = true;
    QVERIFY(Run(b, [&](ui::PreviewWindow& w) {
      for (Control c : {Control::PrintButton, Control::PrintSetupButton, Control::CurrentPage})
        QVERIFY(!w.Button(c)->isEnabled());
      QVERIFY(w.Button(Control::ImageOut)->isEnabled());
      QVERIFY(w.Button(Control::ImageOpen)->isEnabled());
      QVERIFY(!w.Button(Control::ImageOpenCancel)->isEnabled());
      QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);  // nothing to print with
      QVERIFY(dialogs->shown.empty());
    }));
  }

  void withoutImageOutThePageDisplayMoves() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    engine::TPVLMDEF& b = Block(print);
    b.CurrentPage = false;
    QVERIFY(Run(b, [&](ui::PreviewWindow& w) {
      QVERIFY(!w.Button(Control::ImageOut)->isEnabled());
      QVERIFY(w.Button(Control::CurrentPage)->isHidden());
      // With the `CurrentPage` button hidden, the page label moves to 517 + 26 + 20 = 563: the
      // hidden button's left edge, plus its width, plus 20.
      QCOMPARE(w.WherePage()->x(), 517 + 26 + 20);
    }));
  }

  void saveWritesTheCopiesItNames() {
    const std::string src = *dir / "src";
    const std::string out = *dir / "out";
    QDir().mkpath(QString::fromStdString(src));
    QDir().mkpath(QString::fromStdString(out));
    Write(src + "/doc.vlf", "LINE;0;0;10;10;\r\n");
    Write(src + "/f1.vlf", "TEXT;0;0;one;\r\n");
    Write(src + "/f2.vlf", "TEXT;0;0;two;\r\n");
    Write(src + "/pic.jpg", "not really a picture");
    const std::string print = src + "/doc.vlm";
    // The print file names a main form, two `FORM` records and an `IMAGE` record. Saving must copy
    // each of them and rewrite the paths to point at the copies.
    Write(print, Header(src + "/doc.vlf") + "FORM;" + src + "/f1.vlf;A;10;x;\r\n" +
                     "IMAGE;1;2;3;4;" + src + "/pic.jpg;1;\r\n" + "FORM;" + src +
                     "/f2.vlf;B;5;6;\r\nTEXT;1;1;a;\r\n");
    engine::TPVLMDEF& b = Block(print, src + "/doc.vlf");
    b.ImageOut = true;
    QVERIFY(Run(b, [&](ui::PreviewWindow& w) {
      dialogs->fileAnswers.push_back(out + "/rep.vlm");
      w.Button(Control::ImageOut)->click();
    }));
    for (const char* name :
         {"rep.vlm", "rep.vlf", "rep_FORMAT-1.vlf", "rep_FORMAT-2.vlf", "rep_pic.jpg"}) {
      QVERIFY2(std::filesystem::exists(out + "/" + name), name);
    }
    // Exactly five files are written: the print file, the main form, the two numbered form copies
    // and the picture.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(out),
                           std::filesystem::directory_iterator()),
             5);
    const std::vector<std::string> lines = engine::ReadAllLines(out + "/rep.vlm");
    QCOMPARE(engine::HeaderValue(lines, "*FORMFILE="), out + "/rep.vlf");
    // These are the last four records of the saved file. The fifth field of the first `FORM`
    // record ("x") becomes "0", and the last field of the `IMAGE` record (1) becomes 0.
    std::vector<std::string> records(lines.end() - 4, lines.end());
    QCOMPARE(records[0], "FORM;" + out + "/rep_FORMAT-1.vlf;A;10;0;");
    QCOMPARE(records[1], "IMAGE;1;2;3;4;" + out + "/rep_pic.jpg;0;");
    QCOMPARE(records[2], "FORM;" + out + "/rep_FORMAT-2.vlf;B;5;6;");
    QCOMPARE(records[3], std::string("TEXT;1;1;a;"));
    std::ifstream copied(out + "/rep_FORMAT-2.vlf");
    std::string first;
    std::getline(copied, first);
    // `getline` splits on `\n` only, so the copied CRLF line keeps its `\r`.
    QCOMPARE(first, std::string("TEXT;0;0;two;\r"));
  }

  void saveFailureIsLogged() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    engine::TPVLMDEF& b = Block(print);
    b.ImageOut = true;
    QVERIFY(Run(b, [&](ui::PreviewWindow& w) {
      dialogs->fileAnswers.push_back(*dir / "no such folder/rep");
      w.Button(Control::ImageOut)->click();
      QCOMPARE(dialogs->shown.back().kind, testsupport::ShownDialog::SaveFile);
      const std::string& shownText = dialogs->shown.back().text;
      // The text after the `'|'` in the save dialog's text is the suggested name: the block's
      // title followed by ".vlm".
      QCOMPARE(shownText.substr(shownText.find('|') + 1), Sjis("試算表.vlm"));
      QCOMPARE(dialogs->shown.back().caption, Sjis("名前を付けて保存"));
      // After the failed write, the form is no longer busy.
      QVERIFY(!w.Form().Busy());
    }));
    const std::string line =
        Sjis("PREVIEW.Text作成:cannot write ") + (*dir / "no such folder/rep.vlm");
    QVERIFY(log->Text().find(line) != std::string::npos);
  }

  void loadAndCancel() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("", "*PAPERSIZE=12\r\n*TOPMARGIN=40\r\n") + Pages(3));
    const std::string loaded = *dir / "other.vlm";
    // The loaded file's header sets only the orientation, so paper size, output paper and top
    // margin fall back to the values checked below.
    Write(loaded, Header("", "*ORIENTATION=0\r\n") + Pages(5));
    const std::string notPrint = *dir / "plain.vlm";
    Write(notPrint, "hello\r\n");
    engine::TPVLMDEF& b = Block(print);
    b.PaperSize = 12;
    b.TopMargin = 40;
    b.ImageOut = true;
    QVERIFY(Run(b, [&](ui::PreviewWindow& w) {
      w.Button(Control::NextPage)->click();
      dialogs->fileAnswers.push_back(notPrint);
      w.Button(Control::ImageOpen)->click();
      // A file that is not a print file is refused with a message. The current data file and the
      // disabled cancel button are left as they were.
      QCOMPARE(dialogs->shown.back().text, Sjis("[VELLOMAR]印刷ファイルではありません。"));
      QCOMPARE(engine::Engine().DataFileName, print);
      QVERIFY(!w.Button(Control::ImageOpenCancel)->isEnabled());

      dialogs->fileAnswers.push_back(loaded);
      w.Button(Control::ImageOpen)->click();
      QCOMPARE(engine::Engine().DataFileName, loaded);
      QCOMPARE(b.PaperSize, 9);    // no "*PAPERSIZE="
      QCOMPARE(b.OutPutPaper, 9);  // no "*OUTPUTPAPER="
      QCOMPARE(b.TopMargin, 0);
      QCOMPARE(Where(w), QStringLiteral("1/5"));
      QVERIFY(w.Button(Control::ImageOpenCancel)->isEnabled());
      w.Button(Control::LastPage)->click();

      // Cancelling the load restores the original file, its paper size of 12 and top margin of 40,
      // and returns to page 1.
      w.Button(Control::ImageOpenCancel)->click();
      QCOMPARE(engine::Engine().DataFileName, print);
      QCOMPARE(b.PaperSize, 12);
      QCOMPARE(b.TopMargin, 40);
      QCOMPARE(Where(w), QStringLiteral("1/3"));
      QCOMPARE(engine::Engine().CurrentPageNo, 1);
      QVERIFY(!w.Button(Control::ImageOpenCancel)->isEnabled());
    }));
  }

  void draggingWithTheLeftButtonOnly() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      for (int i = 0; i < 15; ++i) w.Button(Control::ZoomInButton)->click();
      QWidget* box = w.ImagePaintBox();
      QScrollBar* v = w.ScrollBox()->verticalScrollBar();
      // After fifteen zoom-ins the page scrolls by more than 100 pixels, leaving room for the
      // 80-pixel drag.
      QVERIFY(v->maximum() > 100);
      auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        QMouseEvent e(type, at, box->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(box, &e);
      };
      struct Drag {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool moves;
      } drags[] = {{Qt::RightButton, Qt::NoModifier, false},
                   {Qt::LeftButton, Qt::ShiftModifier, false},
                   {Qt::LeftButton, Qt::NoModifier, true}};
      for (const Drag& d : drags) {
        v->setValue(0);
        send(QEvent::MouseButtonPress, QPoint(200, 300), d.button, d.button, d.modifiers);
        // The mouse moves from y 300 to y 220. Only a left-button drag with no modifier scrolls,
        // by the same 80 pixels.
        send(QEvent::MouseMove, QPoint(200, 220), Qt::NoButton, d.button, d.modifiers);
        QCOMPARE(v->value(), d.moves ? 80 : 0);
        send(QEvent::MouseButtonRelease, QPoint(200, 220), d.button, Qt::NoButton, d.modifiers);
      }
      // When the drags end, `DragX` is back at 0 and the cursor is no longer the move cursor.
      QCOMPARE(w.Form().DragX, 0);
      QVERIFY(box->cursor().shape() != Qt::SizeAllCursor);
    }));
  }

  void paintMessagesForAMissingFile() {
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      // The print file is deleted while its page is on screen, so the next paint reports the file
      // as missing by its quoted path.
      std::filesystem::remove(print);
      w.RepaintPaintBox();
      w.RenderNow();
      QCOMPARE(dialogs->shown.back().text, "\"" + print + "\"" + Sjis("が見つかりません。"));
      // With no data file named at all, the paint shows a different message. In both cases the
      // form is left not busy.
      engine::Engine().DataFileName.clear();
      w.RepaintPaintBox();
      w.RenderNow();
      QCOMPARE(dialogs->shown.back().text, Sjis("印刷ファイルの指定がありません。"));
      QVERIFY(!w.Form().Busy());
    }));
  }

  void landscapePagesTurnThePrinter() {
    const std::string print = *dir / "doc.vlm";
    // Only page 2 carries an `ORIENTATION;1` record, so the printer turns to landscape for that
    // page alone.
    Write(print, Header("") + Pages(3, "ORIENTATION;1;\r\n"));
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      const QSize portrait = w.ImagePaintBox()->size();
      QCOMPARE(engine::Engine().PrinterSettings->Orientation(), 0);
      w.Button(Control::NextPage)->click();
      QCOMPARE(engine::Engine().PrinterSettings->Orientation(), 1);
      QVERIFY(w.ImagePaintBox()->width() > w.ImagePaintBox()->height());
      w.Button(Control::NextPage)->click();
      QCOMPARE(engine::Engine().PrinterSettings->Orientation(), 0);
      // Back on page 3, the orientation returns to 0 and the paint box returns to its portrait
      // size.
      QCOMPARE(w.ImagePaintBox()->size(), portrait);
    }));
  }

  void marginsThroughTheDialog_data() {
    QTest::addColumn<int>("documentPaper");
    QTest::addColumn<bool>("ratioShown");
    // The ratio group is shown only when the document's paper matches the output paper, 9. Its
    // height is then 320 − 34 = 286; otherwise it is 220 − 34 = 186.
    QTest::newRow("printer paper is the document's") << 9 << true;
    QTest::newRow("another paper") << 12 << false;
  }
  void marginsThroughTheDialog() {
    QFETCH(int, documentPaper);
    QFETCH(bool, ratioShown);
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(1));
    engine::TPVLMDEF& b = Block(print);
    b.PaperSize = documentPaper;
    b.OutPutPaper = 9;
    b.TopMargin = 25;
    b.VRATIO = 1020;
    QVERIFY(Run(b, [&](ui::PreviewWindow& w) {
      bool answered = false;
      // The margin dialog is answered from a queued call. Since `answered` is already true when
      // the click returns, this call runs while the click is still inside the dialog.
      QTimer::singleShot(0, [&] {
        ui::MarginWindow* m = w.Margins();
        QVERIFY(m && m->isVisible());
        QCOMPARE(m->Entry(preview::MarginEntry::Top)->text(), QStringLiteral("25"));
        QCOMPARE(m->RatioGroup()->isVisibleTo(m), ratioShown);
        QCOMPARE(m->height(), (ratioShown ? 320 : 220) - 34);
        if (ratioShown) {
          // `VRATIO` 1020 is shown as "20". Setting "0" gives 1000, but only when the ratio group
          // is shown; otherwise `VRATIO` stays 1020.
          QCOMPARE(m->Entry(preview::MarginEntry::Vertical)->text(), QStringLiteral("20"));
          m->Entry(preview::MarginEntry::Vertical)->setText("0");
        }
        m->Entry(preview::MarginEntry::Left)->setText("-30");
        m->OkButton()->click();
        answered = true;
      });
      const int before = engine::Engine().PageOffsetLeft;
      w.Button(Control::SB_MARGIN)->click();
      QVERIFY(answered);
      QCOMPARE(b.TopMargin, 25);
      QCOMPARE(b.LeftMargin, -30);
      // The new left margin of −30 also moves the engine's `PageOffsetLeft` by −30.
      QCOMPARE(engine::Engine().PageOffsetLeft, before - 30);
      QCOMPARE(b.VRATIO, ratioShown ? 1000 : 1020);
    }));
  }

  void printButtonsStartThePrintingRun() {
    // The run's windows answer here: the print dialog is cancelled, the printing dialog
    // is left without running its loop.
    struct Ui : engine::PrintingUi {
      std::vector<std::string> seen;
      bool ShowPrintDialog(engine::TStartPrintDlg& d) override {
        seen.push_back("dialog " + std::to_string(d.MaxPage));
        return false;
      }
      void ShowPrintingDialog(engine::TNowPrintingdlg&) override {
        seen.push_back("printing " + std::to_string(engine::Engine().CurrentPageNo));
      }
      void ClosePrintingDialog() override {}
      void SetPageMessage(const std::string&) override {}
      void ProcessEvents() override {}
    } printingUi;
    // The stub lives on this slot's stack, so it is unset again once the run ends.
    engine::ProcessContext().printingUi = (&printingUi);
    const std::string print = *dir / "doc.vlm";
    Write(print, Header("") + Pages(2));
    engine::TPVLMDEF& b = Block(print);
    QVERIFY(Run(b, [&](ui::PreviewWindow& w) {
      w.Button(Control::NextPage)->click();
      // Cancelling the print dialog leaves the page at 2 of 2 and the block's `Zoom` at 10.
      w.Button(Control::PrintButton)->click();
      QCOMPARE(Where(w), QStringLiteral("2/2"));
      QCOMPARE(b.Zoom, 10);
      // The `CurrentPage` button goes straight to the printing dialog for page 2, without the
      // print dialog.
      w.Button(Control::CurrentPage)->click();
      QCOMPARE(engine::Engine().CurrentPageNo, 2);
    }));
    engine::ProcessContext().printingUi = (nullptr);
    // The print button recorded the maximum page, 2, and the `CurrentPage` button recorded the
    // current page, 2.
    QCOMPARE(printingUi.seen, (std::vector<std::string>{"dialog 2", "printing 2"}));
    QVERIFY2(log->Text().empty(), log->Text().c_str());
  }
};

QTEST_MAIN(PreviewWindowTest)
#include "PreviewWindowTest.moc"
