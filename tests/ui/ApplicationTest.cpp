/*
 * Checks that an exception escaping a Qt event handler or a guarded signal handler becomes an
 * error box, and that the event loop keeps running afterwards. The scripted dialogs record the
 * boxes. main makes ui::Application the application object before any test runs.
 */
#include "ui/Application.h"

#include <QEvent>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

#include "platform/Cp932.h"
#include "support/ScriptedDialogs.h"

namespace {

class Thrower : public QObject {
 public:
  // QEvent::User throws a standard exception with a CP932 message; User + 1 throws an int; every
  // other event goes on to QObject.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error(platform::Sjis("描画に失敗しました。"));
    if (e->type() == QEvent::User + 1) throw 42;
    return QObject::event(e);
  }
};

}  // namespace

class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void exceptionFromAnEventHandlerIsShownAndTheProgramGoesOn() {
    testsupport::ScopedScriptedDialogs dialogs;
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
    // Both posted events are delivered here, so both throws have happened before the checks.
    QCoreApplication::processEvents();
    QCOMPARE(dialogs.shown.size(), size_t(2));
    QCOMPARE(dialogs.shown[0].caption, platform::Sjis("エラー"));
    QCOMPARE(dialogs.shown[0].text, platform::Sjis("描画に失敗しました。"));
    QCOMPARE(dialogs.shown[0].icon, platform::MessageIcon::Error);
    // The int carries no message, so the generic text is shown.
    QCOMPARE(dialogs.shown[1].text, platform::Sjis("不明なエラーが発生しました。"));

    bool ranLater = false;
    // A zero-time timer that still fires shows that the loop goes on after the two throws.
    QTimer::singleShot(0, [&] { ranLater = true; });
    QTRY_VERIFY(ranLater);
  }

  void exceptionFromASignalHandlerIsShown() {
    testsupport::ScopedScriptedDialogs dialogs;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout,
                     [] { ui::Guarded([] { throw std::runtime_error("disk full"); }); });
    timer.start(0);
    QTRY_COMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].text, std::string("disk full"));
  }
};

int main(int argc, char** argv) {
  // Made here rather than by QTEST_MAIN, so that the application object is ui::Application.
  ui::Application app(argc, argv);
  ApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "ApplicationTest.moc"
