// The preview and its dialogs on a real X server with a window manager (scripts/desktop.sh
// starts Xvfb and openbox): maximising, activation and decorations happen as on a desktop.
// Screenshots of the whole screen go to SCREENSHOT_DIR.
#include <pwd.h>
#include <unistd.h>

#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <fstream>
#include <functional>
#include <tuple>

#include "app/Form1.h"
#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "engine/PageLocation.h"
#include "engine/PageRenderer.h"
#include "engine/PrintingRun.h"
#include "engine/RunBlock.h"
#include "engine/VdbPrint.h"
#include "platform/Cp932.h"
#include "platform/Version.h"
#include "preview/ShowPreview.h"
#include "support/Pixels.h"
#include "support/ProcessEngine.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSystem.h"
#include "ui/BigHintWindow.h"
#include "ui/FaceMap.h"
#include "ui/MainWindow.h"
#include "ui/MarginWindow.h"
#include "ui/PreviewWindow.h"
#include "ui/PrinterSetupWindow.h"
#include "ui/PrintingWindows.h"
#include "ui/QtPrinter.h"
#include "ui/Translations.h"

using preview::Control;

namespace {

// Page p of the document: a black box at a place of its own, and the page number above right.
std::string Document(int pages) {
  std::string text = "*VELLOMAR*" + std::string(60, '*') + "\r\n*FORMFILE=\r\n*PAPERSIZE=9\r\n" +
                     std::string(61, '*') + "VELLOMAR*\r\n";
  for (int p = 1; p <= pages; ++p) {
    const int left = 200 + (p - 1) * 600;
    text += "BOX;" + std::to_string(left) + ";1000;" + std::to_string(left + 400) +
            ";1400;1;5;0;0;0;\r\n";
    if (p < pages) text += "E;\r\n";
  }
  return text;
}

QString ScreenSize() {
  const QSize s = QGuiApplication::primaryScreen()->size();
  return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

bool OnWayland() {
  return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

// The whole screen as the X server shows it, window manager's frames included. A Wayland
// compositor lets no client read the screen: there, the window in front as it drew itself.
void SaveScreen(const QString& what) {
  QTest::qWait(150);  // what was just drawn reaches the X server
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  const QString file =
      QStringLiteral(SCREENSHOT_DIR "/desktop-%1-%2-%3.png")
          .arg(OnWayland() ? QStringLiteral("wayland") : QStringLiteral("x"), ScreenSize(), what);
  if (!OnWayland()) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    return;
  }
  QWidget* front = QApplication::activeModalWidget();
  if (!front) front = QApplication::activeWindow();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!front && w->isVisible()) front = w;
  }
  if (front) front->grab().save(file);
}

// A property of a window as the X server holds it, in xprop's words.
QString XProperty(const QWidget& window, const char* atom) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"),
              {QStringLiteral("-id"), QString::number(window.winId()), QString::fromLatin1(atom)});
  xprop.waitForFinished(10000);
  return QString::fromLatin1(xprop.readAllStandardOutput());
}

// What the window manager lets the user do with a window.
QString AllowedActions(const QWidget& window) {
  return XProperty(window, "_NET_WM_ALLOWED_ACTIONS");
}

// Whether the window asks the window manager for a maximise button or function (the Motif
// hints: flags, functions, decorations, ...; maximise is 0x10 of the functions and 0x40 of
// the decorations).
bool AsksForMaximise(const QWidget& window) {
  const QString hints = XProperty(window, "_MOTIF_WM_HINTS").section(u'=', 1);
  const QStringList fields = hints.split(u',');
  if (fields.size() < 3) return true;
  bool ok = true;
  const uint flags = fields[0].trimmed().toUInt(&ok, 16);
  const uint functions = fields[1].trimmed().toUInt(&ok, 16);
  const uint decorations = fields[2].trimmed().toUInt(&ok, 16);
  return ((flags & 1) && (functions & 0x10)) || ((flags & 2) && (decorations & 0x40));
}

// The main window over a form of an empty scratch installation.
struct MainWindowFixture {
  testsupport::TempDir programData, documents;
  testsupport::TestSystemInfo system = [this] {
    testsupport::TestSystemInfo scratch;
    scratch.commonAppData = programData.path();
    scratch.documents = documents.path();
    return scratch;
  }();
  testsupport::TestAppControl control;
  testsupport::ScopedScriptedDialogs dialogs;
  app::TForm1 form{control, system, engine::ProcessContext()};
  ui::MainWindow main{form};
};

// The step at which A4 fills the most of the scroll box, whole.
int LargestFit(ui::PreviewWindow& w) {
  const int ppi = w.PixelsPerInch();
  for (int n = 20; n >= 5; --n) {
    const int pw = engine::Rnd(ppi * 210 / 25.4 * n / 10);
    const int ph = engine::Rnd(ppi * 297 / 25.4 * n / 10);
    if (w.ScrollBox()->width() >= pw + 15 &&
        w.ScrollBox()->height() >= ph + ui::PreviewWindow::kPaperPanelTop) {
      return n;
    }
  }
  return 0;
}

// Dark pixels of the paint box's page in a rectangle of the page at 100 %, scaled to the zoom.
int DarkPixels(ui::PreviewWindow& w, QRectF mm, int step) {
  const QImage page = w.PageImage();
  const double px = w.PixelsPerInch() / 25.4 * step / 10.0 * page.devicePixelRatio();
  const QRect area(static_cast<int>(mm.left() * px), static_cast<int>(mm.top() * px),
                   static_cast<int>(mm.width() * px), static_cast<int>(mm.height() * px));
  int dark = 0;
  for (int y = area.top(); y <= area.bottom() && y < page.height(); ++y) {
    for (int x = area.left(); x <= area.right() && x < page.width(); ++x) {
      dark += qGray(page.pixel(x, y)) < 100;
    }
  }
  return dark;
}

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

  testsupport::TempDir dir;
  std::unique_ptr<engine::PrintingUi> printing_;
  QStringList english_;  // texts of a Qt dialog left in English

  engine::TPVLMDEF& Block(const std::string& printFile) {
    engine::TPVLMDEF& b = engine::VlmDef();
    b = engine::TPVLMDEF();
    b.DataFile.Assign(printFile);
    b.Title.Assign(platform::Sjis("試算表"));
    b.PageBango.PageBango = true;
    b.PageBango.PageBangoMode = 2;
    b.PageBango.PageBangoLeft = 1500;
    b.PageBango.PageBangoTop = 300;
    b.PageBango.PageBangoFontSize = 24;
    return b;
  }

  // Opens the preview as Execute does; drive runs once the window manager has maximised it
  // and the zoom has settled.
  bool Run(engine::TPVLMDEF& block, const std::function<void(ui::PreviewWindow&)>& drive) {
    const auto window = [&](engine::EngineContext& context, engine::TPVLMDEF& b) {
      auto window = std::make_unique<ui::PreviewWindow>(context, b);
      ui::PreviewWindow* w = window.get();
      QTimer::singleShot(0, w, [w, &drive] {
        QTRY_VERIFY_WITH_TIMEOUT(w->isMaximized() && w->height() > 500, 10000);
        QTest::qWait(300);  // the window manager's last configure
        drive(*w);
        if (w->isVisible()) w->close();
      });
      return std::unique_ptr<preview::ModalPreview>(std::move(window));
    };
    return preview::ShowPreview(engine::ProcessContext(), block, window);
  }

 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb") && !OnWayland()) {
      QSKIP(
          "needs an X server with a window manager (scripts/desktop.sh) or a Wayland "
          "compositor (scripts/wayland.sh)");
    }
    QVERIFY(ui::InstallJapanese(*QCoreApplication::instance()));
    ui::InstallFaceMap();
    ui::StartEngine(engine::ProcessContext());
    ui::InstallBigHintWindow();
    printing_ = ui::MakePrintingUi(engine::ProcessContext(), false);
    engine::ProcessContext().printingUi = printing_.get();
    QVERIFY(engine::Engine().EngineReady);
  }

  // Maximised by the window manager, at the largest zoom at which the whole sheet fits.
  void previewOpensMaximisedAtTheLargestFit() {
    const std::string print = dir / "first.vlm";
    std::ofstream(print, std::ios::binary) << Document(3);
    bool ran = false;
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      ran = true;
      const QRect screen = w.screen()->availableGeometry();
      QVERIFY2(w.frameGeometry().width() >= screen.width() - 2,
               qPrintable(
                   QStringLiteral("%1 of %2").arg(w.frameGeometry().width()).arg(screen.width())));
      const int fit = LargestFit(w);
      QVERIFY2(fit >= 8, qPrintable(QStringLiteral("A4 fits at %1 %").arg(fit * 10)));
      QTRY_COMPARE(w.DispZoom()->text(), QString::number(fit * 10) + QStringLiteral("%"));
      QCOMPARE(w.WherePage()->text(), QStringLiteral("1/3"));
      w.RenderNow();
      SaveScreen(QStringLiteral("preview"));
      // Left on its last page.
      w.Button(Control::LastPage)->click();
      QCOMPARE(w.WherePage()->text(), QStringLiteral("3/3"));
    }));
    QVERIFY(ran);
  }

  // A second preview after the first was left on its last page: page 1, with its number.
  void aSecondPreviewShowsPageOne() {
    const std::string print = dir / "second.vlm";
    std::ofstream(print, std::ios::binary) << Document(3);
    bool ran = false;
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      ran = true;
      QCOMPARE(w.WherePage()->text(), QStringLiteral("1/3"));
      const int step = w.DispZoom()->text().chopped(1).toInt() / 10;
      QTRY_VERIFY(w.RenderCount() > 0 && DarkPixels(w, QRectF(25, 105, 30, 30), step) > 100);
      QCOMPARE(DarkPixels(w, QRectF(145, 105, 30, 30), step), 0);  // page 3's box
      QVERIFY2(DarkPixels(w, QRectF(100, 15, 90, 30), step) > 20, "the page number");
      SaveScreen(QStringLiteral("second-preview"));
    }));
    QVERIFY(ran);
  }

  // On the desktop too, a page turned to after a pause is the page drawn ahead, the same
  // pixels as the page drawn afresh.
  void aTurnAfterAPauseShowsThePageDrawnAhead() {
    const std::string print = dir / "ahead.vlm";
    std::ofstream(print, std::ios::binary) << Document(3);
    QImage turnedTo, drawnAfresh;
    QVERIFY(Run(Block(print), [&](ui::PreviewWindow& w) {
      w.RenderNow();
      QTest::qWait(200);  // the user reads the page; the next one is drawn meanwhile
      const int before = w.PagesShownFromAhead();
      w.Button(Control::NextPage)->click();
      w.RenderNow();
      QCOMPARE(w.WherePage()->text(), QStringLiteral("2/3"));
      QCOMPARE(w.PagesShownFromAhead(), before + 1);
      turnedTo = w.PageImage();
      SaveScreen(QStringLiteral("page-drawn-ahead"));
      // Out and back in: the same page drawn afresh at the same zoom.
      w.Button(Control::ZoomOutButton)->click();
      w.RenderNow();
      w.Button(Control::ZoomInButton)->click();
      w.RenderNow();
      drawnAfresh = w.PageImage();
    }));
    QVERIFY(!turnedTo.isNull());
    QVERIFY(turnedTo == drawnAfresh);
  }

  // Qt's print dialog in Japanese.
  void thePrintDialogSpeaksJapanese() {
    QStringList texts;
    english_.clear();
    QTimer::singleShot(0, [this, &texts] {
      QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
      QWidget* dialog = QApplication::activeModalWidget();
      QTest::qWait(300);
      // Without the keyboard mnemonics: "印刷(&P)" reads "印刷".
      for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        texts << b->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove(u'&');
      }
      SaveScreen(QStringLiteral("print-dialog"));
      // Every text of Qt's own, on every page of the dialog, is Japanese; what the print
      // system says of its queues (their names, types and places) is the queues' own.
      const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
      const QRegularExpression japanese(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"));
      for (QWidget* c : dialog->findChildren<QWidget*>()) {
        QStringList shown;
        if (auto* l = qobject_cast<QLabel*>(c)) shown << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(c)) shown << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(c)) shown << g->title();
        if (auto* tabs = qobject_cast<QTabWidget*>(c)) {
          for (int i = 0; i < tabs->count(); ++i) shown << tabs->tabText(i);
        }
        const QString name = c->objectName();
        if (name == QStringLiteral("printers") || name == QStringLiteral("type") ||
            name == QStringLiteral("location")) {
          continue;
        }
        for (const QString& t : shown) {
          if (t.contains(english) && !t.contains(japanese))
            english_ << name + QStringLiteral(": ") + t;
        }
      }
      dialog->close();
    });
    ui::QtPrintingUi printing(engine::ProcessContext());
    engine::TStartPrintDlg d;
    printing.ShowPrintDialog(d);
    QVERIFY2(texts.contains(QString::fromUtf8("印刷")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(QString::fromUtf8("キャンセル")), qPrintable(texts.join(u'|')));
    QVERIFY2(english_.isEmpty(), qPrintable(english_.join(u'|')));
    QVERIFY(ui::OwnTextsSorted());
  }

  // The preview's keys as the X server delivers them (typed by xdotool): Ctrl+0, + and -,
  // Space and BackSpace, PgDn at 200 % from the bottom of page 1 to the top of page 2, Ctrl+W.
  void thePreviewAnswersKeysTypedOnTheDesktop() {
    if (OnWayland()) QSKIP("a headless compositor has no keyboard");
    const std::string print = dir / "keys.vlm";
    std::ofstream(print, std::ios::binary) << Document(3);
    bool closedByKey = false;
    QVERIFY(!Run(Block(print), [&](ui::PreviewWindow& w) {
      w.activateWindow();
      QTRY_VERIFY(w.isActiveWindow());
      auto type = [](const char* key) {
        QProcess::startDetached(QStringLiteral("xdotool"),
                                {QStringLiteral("key"), QString::fromLatin1(key)});
      };
      // "+" from the fitted zoom goes one step of the zoom's scale up, as the button does.
      const int fitted = w.DispZoom()->text().chopped(1).toInt();
      QVERIFY(fitted >= 50);
      type("plus");
      QTRY_COMPARE(w.DispZoom()->text(), QStringLiteral("%1%").arg(fitted + 10));
      QTest::qWait(300);
      QCOMPARE(w.DispZoom()->text(), QStringLiteral("%1%").arg(fitted + 10));
      type("F");
      QTRY_COMPARE(w.DispZoom()->text(), QStringLiteral("%1%").arg(fitted));
      const std::tuple<const char*, const char*, const char*> steps[] = {
          {"ctrl+0", "100%", "1/3"},      {"plus", "110%", "1/3"},
          {"minus", "100%", "1/3"},       {"KP_Add", "110%", "1/3"},
          {"KP_Subtract", "100%", "1/3"}, {"space", "100%", "2/3"},
          {"BackSpace", "100%", "1/3"},   {"ctrl+End", "100%", "3/3"},
          {"shift+space", "100%", "2/3"}, {"ctrl+Home", "100%", "1/3"},
      };
      for (const auto& [key, zoom, where] : steps) {
        type(key);
        QTRY_COMPARE(w.DispZoom()->text(), QString::fromLatin1(zoom));
        QTRY_COMPARE(w.WherePage()->text(), QString::fromLatin1(where));
      }
      while (w.DispZoom()->text() != QStringLiteral("200%")) {
        w.Button(Control::ZoomInButton)->click();
      }
      QScrollBar* v = w.ScrollBox()->verticalScrollBar();
      QTRY_VERIFY(v->maximum() > 0);
      v->setValue(v->maximum());
      type("Next");
      QTRY_COMPARE(w.WherePage()->text(), QStringLiteral("2/3"));
      QCOMPARE(v->value(), 0);
      w.RenderNow();
      SaveScreen(QStringLiteral("page-2-top-at-200"));
      type("ctrl+w");
      QTRY_VERIFY(!w.isVisible());
      closedByKey = true;
    }));
    QVERIFY(closedByKey);
  }

  // The printer set-up lists the CUPS queues; the queue chosen there prints.
  void thePrinterSetupChoosesTheQueue() {
    ui::QtPrinterBackend* printer = ui::EnginePrinter(engine::ProcessContext());
    QVERIFY(printer);
    ui::PrinterSetupWindow setup(*printer);
    setup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&setup));
    // The printer list has the focus from the start and shows it, as after a Tab. (A headless
    // compositor has no keyboard, so no window is active there and none shows a focus.)
    QTRY_COMPARE(setup.focusWidget(), setup.Printers());
    QVERIFY(setup.testAttribute(Qt::WA_KeyboardFocusChange));
    if (!OnWayland()) {
      QTRY_VERIFY(setup.Printers()->hasFocus());
      const QImage focused = setup.Printers()->grab().toImage();
      setup.Papers()->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(setup.Papers()->hasFocus());
      QVERIFY2(setup.Printers()->grab().toImage() != focused, "the focus is seen on the list");
    }
    const int queue = setup.Printers()->findText(QStringLiteral("PDF"));
    if (queue < 0) QSKIP("no CUPS queue PDF (scripts/cups.sh)");
    setup.Printers()->setCurrentIndex(queue);
    QVERIFY(setup.Papers()->count() > 0);
    // Labelled by their captions for assistive technology (a list's name is its choice here).
    const std::pair<QWidget*, const char*> captions[] = {{setup.Printers(), "プリンタ名(N):"},
                                                         {setup.Papers(), "サイズ(Z):"}};
    for (const auto& [widget, caption] : captions) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
      QStringList labels;
      for (const auto& [label, relation] : a->relations(QAccessible::Label)) {
        labels << label->text(QAccessible::Name);
      }
      QVERIFY2(labels.contains(QString::fromUtf8(caption)), qPrintable(labels.join(u',')));
    }
    setup.Landscape()->setChecked(true);
    QTest::qWait(200);
    SaveScreen(QStringLiteral("printer-setup"));
    if (!OnWayland()) {
      QTRY_VERIFY(AllowedActions(setup).contains(QStringLiteral("_NET_WM_ACTION_CLOSE")));
      QVERIFY2(!AllowedActions(setup).contains(QStringLiteral("MAXIMIZE")),
               qPrintable(AllowedActions(setup)));
      QVERIFY2(!AsksForMaximise(setup), qPrintable(XProperty(setup, "_MOTIF_WM_HINTS")));
    }
    setup.Buttons()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(printer->Printer().printerName(), QStringLiteral("PDF"));
    QCOMPARE(engine::PrinterObject().Orientation(), 1);

    const QString title = QStringLiteral("bc-desktop-%1").arg(getpid());
    QVERIFY(printer->BeginJob(title.toStdString()));
    printer->PageCanvas().TextOut({100, 100}, "desktop");
    printer->EndJob();
    const QDir out(QString::fromLocal8Bit(getpwuid(getuid())->pw_dir) + QStringLiteral("/PDF"));
    QTRY_VERIFY_WITH_TIMEOUT(!out.entryList({title + QStringLiteral("-job_*.pdf")}).isEmpty(),
                             60000);
    engine::PrinterObject().SetOrientation(0);
  }

  // Windows of a fixed size offer no maximise: they ask the window manager for none, and it
  // allows none.
  void fixedSizeWindowsOfferNoMaximise() {
    MainWindowFixture fixture;
    ui::MainWindow& main = fixture.main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    ui::MarginWindow margins(&main);
    margins.show();
    QVERIFY(QTest::qWaitForWindowExposed(&margins));
    QTest::qWait(300);
    SaveScreen(QStringLiteral("fixed-windows"));
    // A Wayland client cannot read what the compositor allows; the windows map, that is all.
    if (OnWayland()) return;
    for (QWidget* w : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&margins)}) {
      QTRY_VERIFY(AllowedActions(*w).contains(QStringLiteral("_NET_WM_ACTION_CLOSE")));
      const QString actions = AllowedActions(*w);
      QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(actions));
      QVERIFY2(!actions.contains(QStringLiteral("MAXIMIZE")), qPrintable(actions));
      QVERIFY2(!AsksForMaximise(*w), qPrintable(XProperty(*w, "_MOTIF_WM_HINTS")));
    }
    QVERIFY(AllowedActions(main).contains(QStringLiteral("MINIMIZE")));
  }

  // A dark palette set through Qt: the main window takes its face and every text reads on it
  // (WCAG AA, 4.5:1); back on a light palette, the product's light grey face returns.
  void theMainWindowFollowsADarkPalette() {
    const QPalette light = QApplication::palette();
    // The other tests find the palette they started with, whatever happens here.
    struct Restore {
      QPalette palette;
      ~Restore() { QApplication::setPalette(palette); }
    } restore{light};
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2A, 0x2A, 0x2A));
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      dark.setColor(text, QColor(0xEE, 0xEE, 0xEC));
    }
    dark.setColor(QPalette::Base, QColor(0x2D, 0x2D, 0x2D));
    QApplication::setPalette(dark);
    MainWindowFixture fixture;
    ui::MainWindow& main = fixture.main;
    fixture.form.Memo1Add(platform::Sjis("[  1][2023/04/01～2024/03/31] 山田商店"));
    fixture.form.SetStatusText(platform::Sjis("エラーチェックが終了しました。"));
    fixture.form.SetEditText(1, "/srv/corvant/0001");
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    SaveScreen(QStringLiteral("main-dark-palette"));
    const QImage shown = main.grab().toImage();
    const std::vector<testsupport::TextArea> areas = {
        {"the findings", QRect(22, 122, 500, 60)},
        {"the status bar", QRect(2, shown.height() - 26, 500, 24)},
        {"the data path", QRect(112, 17, 300, 19)},
        {"the caption データパス", QRect(19, 17, 88, 20)},
        {"残高チェック", QRect(561, 121, 98, 31)},
    };
    QVERIFY(qGray(shown.pixel(5, 100)) < 100);
    const std::vector<std::string> unreadable = testsupport::UnreadableTexts(shown, areas);
    QVERIFY2(unreadable.empty(), unreadable.empty() ? "" : unreadable.front().c_str());
    QApplication::setPalette(light);
    QTRY_COMPARE(main.grab().toImage().pixel(5, 100) & 0xFFFFFF, 0xF0F0F0u);
  }

  // F1 in the main window shows the program's version in a box over it, on the screen.
  void f1ShowsTheVersionOverTheMainWindow() {
    MainWindowFixture fixture;
    ui::MainWindow& main = fixture.main;
    main.CentreOnScreen();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    if (OnWayland()) {
      // A headless compositor has no keyboard, so no window is active and no key arrives.
      main.ShowAbout();
    } else {
      main.activateWindow();
      QTRY_VERIFY(main.isActiveWindow());
      QTest::keyClick(&main, Qt::Key_F1);
    }
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = main.findChild<QMessageBox*>(QStringLiteral("AboutBox"))) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QVERIFY(box->text().contains(QString::fromLatin1(platform::kVersion)));
    SaveScreen(QStringLiteral("about"));
    // Where a window stands is the compositor's to know under Wayland.
    if (!OnWayland()) {
      const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
      QTRY_VERIFY(screen.contains(box->frameGeometry()));
      QVERIFY(main.frameGeometry().intersects(box->frameGeometry()));
    }
    box->accept();
  }
};

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
