// The whole program on a real X server with a window manager (scripts/desktop.sh starts Xvfb
// and openbox), driven as a user drives it: keys through the X server (xdotool), windows read
// back from the server. Screenshots go to SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include <unistd.h>

#include "e2e/ProgramTest.h"
#include "fixture/Installation.h"
#include "platform/Cp932.h"
#include "platform/NamedLock.h"
#include "support/DataFixture.h"
#include "support/DelayingRelay.h"
#include "support/FreezingProxy.h"
#include "support/Pixels.h"

namespace {

using Clock = std::chrono::steady_clock;

const QString kMainCaption = QString::fromUtf8("コンバートデータ残高エラーチェック");
const QString kListCaption = QString::fromUtf8("チェックリスト");

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool DisplayAnswers() {
  return QGuiApplication::platformName() == QStringLiteral("xcb");
}

// Runs an X tool on the test's display and returns what it printed.
QString XTool(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  p.waitForFinished(10000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Keys as the X server delivers them to the window with the focus.
void Keys(const QStringList& keys) {
  for (const QString& key : keys) {
    XTool(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
    QThread::msleep(120);
  }
}

// The top-level windows with the caption, as the X server lists them.
QList<unsigned long> WindowsNamed(const QString& caption) {
  QList<unsigned long> found;
  const QString tree = XTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), "-tree"});
  const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\":"),
                                QRegularExpression::MultilineOption);
  for (auto m = line.globalMatch(tree); m.hasNext();) {
    const QRegularExpressionMatch hit = m.next();
    if (hit.captured(2) == caption) found << hit.captured(1).toULong(nullptr, 16);
  }
  return found;
}

// Waits for a window with the caption while the program runs; 0 when none came.
unsigned long WaitForWindow(const QString& caption, QProcess& program, double seconds = 20) {
  const auto start = Clock::now();
  program.waitForStarted(10000);
  while (SecondsSince(start) < seconds && program.state() == QProcess::Running) {
    const QList<unsigned long> windows = WindowsNamed(caption);
    if (!windows.isEmpty()) return windows.back();
    QThread::msleep(50);
  }
  return 0;
}

void Activate(unsigned long window) {
  XTool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
  QThread::msleep(300);
}

QImage Grab(unsigned long window) {
  return QGuiApplication::primaryScreen()->grabWindow(window).toImage();
}

void SaveScreen(const QString& what) {
  QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
  QGuiApplication::primaryScreen()->grabWindow(0).save(
      QStringLiteral(SCREENSHOT_DIR "/program-desktop-%1.png").arg(what));
}

using testsupport::TextContrast;

class ProgramDesktopTest : public ProgramTest {
 protected:
  fixture::Installation inst{programData.path()};
  QProcess program;

  void SetUp() override {
    if (!DisplayAnswers()) GTEST_SKIP() << "needs an X server with a window manager";
    ProgramTest::SetUp();
  }
  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      // A launcher's children (the program under dbus-run-session) go with it.
      XTool(QStringLiteral("pkill"),
            {QStringLiteral("-KILL"), QStringLiteral("-P"), QString::number(program.processId())});
      program.kill();
      program.waitForFinished(5000);
    }
  }

  // The operator's desktop speaks Japanese.
  QProcessEnvironment WindowEnv() const {
    QProcessEnvironment env = JapaneseEnv();
    env.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
  }

  // Starts the program in window mode (through a launcher, if one is given) and returns its
  // main window, active.
  unsigned long StartWindow(const QProcessEnvironment& env, const QStringList& launcher = {}) {
    program.setProcessEnvironment(env);
    if (launcher.isEmpty()) {
      program.start(QStringLiteral(BALANCE_CHECK_BIN), {});
    } else {
      program.start(launcher[0], launcher.mid(1) << QStringLiteral(BALANCE_CHECK_BIN));
    }
    const unsigned long window = WaitForWindow(kMainCaption, program);
    if (window) Activate(window);
    if (!window) {
      program.waitForFinished(1000);
      ADD_FAILURE() << "no window; status " << program.exitCode() << ", "
                    << program.readAllStandardError().toStdString();
    }
    return window;
  }

  // Seconds from now until the program ends; a large number when it does not within 30 s.
  double SecondsToEnd() {
    const auto start = Clock::now();
    return program.waitForFinished(30000) ? SecondsSince(start) : 1e9;
  }
};

}  // namespace

// A port of this machine on which nothing listens (taken, then let go).
int ClosedPort() {
  int port = 0;
  close(testsupport::ListenOnLoopback(port));
  return port;
}

// Each way the start-up can fail shows a box in Japanese that says what failed, where, and
// what the operator can do; the same lines go to standard error, and the program ends once
// the box is answered, with status 2.
TEST_F(ProgramDesktopTest, EachStartUpFailureExplainsItselfInJapanese) {
  const std::string ini = programData / "DADIDEVEVU/ZAIMU/ZEDEDAZIDAVU.INI";
  const std::string systemFile = inst.SystemFolder() + "/VOSKENDEF.FDB";
  e2e::SilentServer silent;
  const int closed = ClosedPort();
  // A Firebird set up to share databases through a lock folder this user may not trust: the
  // engine may not start.
  testsupport::TempDir engineRoot;
  testsupport::WriteFile(engineRoot / "firebird.conf", "ServerMode = Classic\n");
  const std::string untrusted = engineRoot / "lock";
  std::filesystem::create_directory(untrusted);
  std::filesystem::permissions(untrusted, std::filesystem::perms::all);
  std::optional<platform::NamedLock::Created> held;
  struct Case {
    const char* name;
    std::function<void(QProcessEnvironment&)> make;
    QString caption;
    std::vector<std::string> said;  // lines standard error must hold, in this order
    bool windowFirst = false;       // the start-up waits with its main window shown
  };
  const QString information = QString::fromUtf8("情報");
  const std::string serverFile = "/srv/corvant/VOSKENDEF.FDB";
  const std::string closedHost = "localhost/" + std::to_string(closed);
  const std::string silentHost = "localhost/" + std::to_string(silent.Port());
  const Case cases[] = {
      {"no configuration",
       [&](QProcessEnvironment&) {
         std::filesystem::remove(ini);
         std::filesystem::remove(systemFile);
       },
       kMainCaption,
       {"起動できなかったため終了します。", "設定ファイルがありません。", "設定ファイル: " + ini,
        "システムデータベース: " + systemFile, "環境変数 PROGRAMDATA"}},
      {"a folder in the configuration's place",
       [&](QProcessEnvironment&) {
         std::filesystem::remove(ini);
         std::filesystem::create_directory(ini);
       },
       kMainCaption,
       {"設定ファイルを読み込めません。", "設定ファイル: " + ini, "このユーザーが読めるか"}},
      {"no system database",
       [&](QProcessEnvironment&) { std::filesystem::remove(systemFile); },
       kMainCaption,
       {"システムデータベースが見つかりません。", "システムデータベース: " + systemFile,
        "[LOCAL] の SYSDIR"}},
      {"a server that refuses",
       [&](QProcessEnvironment&) {
         WriteIni("[APPLICATION]\r\nCONNECT=1\r\n[SERVER]\r\nHOSTNAME=" + closedHost +
                  "\r\nSYSDIR=/srv/corvant\r\n");
       },
       kMainCaption,
       {"データベースサーバー " + closedHost + " に接続できません。",
        "システムデータベース: サーバー " + closedHost + " の " + serverFile,
        "Firebird のサービスが動いているか"}},
      {"a silent server",
       [&](QProcessEnvironment& env) {
         UseServer(silent);
         env.insert("BALANCE_CHECK_CONNECT_TIMEOUT", "2");
       },
       kMainCaption,
       {"データベースサーバー " + silentHost + " が 2 秒以内に応答しませんでした（タイムアウト）。",
        "システムデータベース: サーバー " + silentHost + " の " + serverFile},
       true},
      {"an engine lock folder not to be used",
       [&](QProcessEnvironment& env) {
         env.insert("FIREBIRD", QString::fromStdString(engineRoot.path()));
         env.insert("FIREBIRD_LOCK", QString::fromStdString(untrusted));
       },
       kMainCaption,
       {"データベースエンジンのロックフォルダーを使えません。", "場所: " + untrusted,
        "FIREBIRD_LOCK"}},
      {"the accounting product running",
       [&](QProcessEnvironment&) { held = platform::NamedLock::Create("KORAVIK000"); },
       information,
       {"CORVANT 財務が起動しています。", "CORVANT 財務を終了してから、もう一度起動してください。",
        "確認したロックファイル: " + runtime.path() + "/KORAVIK000.lock"}},
      {"the tool running",
       [&](QProcessEnvironment&) { held = platform::NamedLock::Create("KORAVIK_TOOLS"); },
       information,
       {"アプリケーションは既に起動しています。", "起動しているウィンドウを使ってください。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(ini);
    inst.WriteIni();
    if (!std::filesystem::exists(systemFile)) inst.CreateSystemDatabase();
    held.reset();
    QProcessEnvironment env = WindowEnv();
    c.make(env);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(BALANCE_CHECK_BIN), {});
    unsigned long box = WaitForWindow(c.caption, program, 15);
    if (c.windowFirst) {
      // The main window shows while the start-up waits; the box comes in its place.
      EXPECT_EQ(Grab(box).size(), QSize(674, 441)) << "the main window first";
      const unsigned long window = box;
      for (const auto start = Clock::now(); box == window && SecondsSince(start) < 15;) {
        QThread::msleep(50);
        const QList<unsigned long> shown = WindowsNamed(c.caption);
        if (!shown.isEmpty() && !shown.contains(window)) box = shown.back();
      }
      ASSERT_NE(box, window) << "no box in the main window's place";
    }
    ASSERT_NE(box, 0u) << "no box: " << program.readAllStandardError().toStdString();
    QThread::msleep(300);
    EXPECT_EQ(program.state(), QProcess::Running) << "the box waits for the user";
    EXPECT_TRUE(WindowsNamed(c.caption == kMainCaption ? information : kMainCaption).isEmpty())
        << "the box alone, no main window left behind";
    SaveScreen(QStringLiteral("startup-failed-") + QString::fromUtf8(c.name).replace(' ', '-'));
    Activate(box);
    Keys({QStringLiteral("Return")});
    EXPECT_LT(SecondsToEnd(), 5);
    EXPECT_EQ(program.exitCode(), 2);
    const std::string err = program.readAllStandardError().toStdString();
    size_t at = 0;
    for (const std::string& line : c.said) {
      at = err.find(line, at);
      ASSERT_NE(at, std::string::npos) << "says \"" << line << "\":\n" << err;
    }
    // Every line of the start-up's end, from its headline on, is the program's and in
    // Japanese: no English sentence but the engine's own message, labelled as the detail.
    const std::string headline =
        c.caption == information ? c.said.front() : "起動できなかったため終了します。";
    const size_t block = err.find("balance-check: " + headline + "\n");
    ASSERT_NE(block, std::string::npos) << err;
    for (const QString& line :
         QString::fromStdString(err.substr(block)).split('\n', Qt::SkipEmptyParts)) {
      ASSERT_TRUE(line.startsWith(QStringLiteral("balance-check: "))) << line.toStdString();
      const QString text = line.mid(15);
      if (text.startsWith(QString::fromUtf8("[詳細情報]"))) continue;
      EXPECT_TRUE(
          std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() > 0x3000; }))
          << "a line in Japanese: " << line.toStdString();
    }
  }
  held.reset();
}

// What a screen reader reads through the accessibility bus (AT-SPI): the main window is a
// frame with its title, the preview's zoom and page read-outs carry their values (and follow
// them), and no entry of either window is nameless.
TEST_F(ProgramDesktopTest, AScreenReaderReadsTheWindowsAndTheirValues) {
  const QString busLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
  if (!QFile::exists(busLauncher) || XTool("sh", {"-c", "command -v dbus-run-session"}).isEmpty() ||
      XTool("/usr/bin/python3", {"-c", "import pyatspi; print(1)"}).trimmed() != "1") {
    GTEST_SKIP() << "no accessibility bus or reader (at-spi2-core, dbus, python3-pyatspi)";
  }
  inst.AddDataset(fixture::SampleDataset(1, platform::Sjis("データ"), "100"));
  const QString busFile = QString::fromStdString(home / "bus");
  QProcessEnvironment env = WindowEnv();
  env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  const unsigned long window = StartWindow(
      env, {QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("sh"),
            QStringLiteral("-c"),
            busLauncher +
                QStringLiteral(" --launch-immediately & echo \"$DBUS_SESSION_BUS_ADDRESS\" > ") +
                busFile + QStringLiteral("; exec \"$0\"")});
  ASSERT_NE(window, 0u);
  QThread::msleep(500);
  Keys({QStringLiteral("F5")});
  QThread::msleep(2500);
  Keys({QStringLiteral("ctrl+p")});
  const unsigned long preview = WaitForWindow(kListCaption, program, 15);
  ASSERT_NE(preview, 0u) << program.readAllStandardError().toStdString();
  QThread::msleep(1500);
  SaveScreen(QStringLiteral("screen-reader-preview"));
  // The tree as the reader gets it: depth, role and name a line.
  const auto tree = [&busFile] {
    QFile bus(busFile);
    bus.open(QIODevice::ReadOnly);
    QProcess reader;
    QProcessEnvironment readerEnv = QProcessEnvironment::systemEnvironment();
    readerEnv.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus.readAll()).trimmed());
    reader.setProcessEnvironment(readerEnv);
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ATSPI_TREE_SCRIPT)});
    reader.waitForFinished(30000);
    return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  };
  const QStringList entries = tree();
  const QString all = entries.join('\n');
  EXPECT_TRUE(entries.contains(QString::fromUtf8("1\tframe\tコンバートデータ残高エラーチェック")))
      << all.toStdString();
  EXPECT_TRUE(entries.contains(QString::fromUtf8("1\tdialog\tチェックリスト")))
      << all.toStdString();
  const auto labelled = [](const QStringList& lines, const QString& pattern) {
    return !lines.filter(QRegularExpression(QStringLiteral("^\\d+\tlabel\t") + pattern + '$'))
                .isEmpty();
  };
  EXPECT_TRUE(labelled(entries, QString::fromUtf8("表示倍率 \\d+%"))) << all.toStdString();
  EXPECT_TRUE(labelled(entries, QString::fromUtf8("ページ 1/1"))) << all.toStdString();
  EXPECT_TRUE(entries.filter(QRegularExpression(QStringLiteral("^\\d+\t[^\t]+\t$"))).isEmpty())
      << "nameless entries:\n"
      << all.toStdString();
  // The read-out follows the value: 100 % after the fit's "+".
  Activate(preview);
  Keys({QStringLiteral("plus")});
  QThread::msleep(500);
  SaveScreen(QStringLiteral("screen-reader-zoomed"));
  EXPECT_TRUE(labelled(tree(), QString::fromUtf8("表示倍率 100%")))
      << tree().join('\n').toStdString();
}

// Closing an idle window by its 閉じる button, reached by Tab, ends the process within half a
// second; also where an accessibility bus listens.
TEST_F(ProgramDesktopTest, ClosingAnIdleWindowEndsTheProgramAtOnce) {
  struct Case {
    const char* name;
    QStringList launcher;
  };
  std::vector<Case> cases = {{"plain", {}}};
  const QString busLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
  if (QFile::exists(busLauncher) && !XTool("sh", {"-c", "command -v dbus-run-session"}).isEmpty()) {
    cases.push_back({"with an accessibility bus",
                     {QStringLiteral("dbus-run-session"), QStringLiteral("--"),
                      QStringLiteral("sh"), QStringLiteral("-c"),
                      busLauncher + QStringLiteral(" --launch-immediately & exec \"$0\"")}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment env = WindowEnv();
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const unsigned long window = StartWindow(env, c.launcher);
    ASSERT_NE(window, 0u) << program.readAllStandardError().toStdString();
    QThread::msleep(1000);  // idle
    // The text has the focus at start: Tab to 残高チェック, Tab past the disabled list button
    // to 閉じる, Space presses it.
    Keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
    SaveScreen(QStringLiteral("close-focused"));
    XTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")});
    EXPECT_LT(SecondsToEnd(), 0.5);
    EXPECT_EQ(program.exitCode(), 0);
  }
}

// Keys alone: F5 runs the check, Ctrl+P opens the list in the preview once the run has
// findings, Ctrl+W closes the preview and the main window stays.
TEST_F(ProgramDesktopTest, KeysAloneRunTheCheckAndOpenTheList) {
  inst.AddDataset(fixture::SampleDataset(1, platform::Sjis("データ"), "100"));
  const unsigned long window = StartWindow(WindowEnv());
  ASSERT_NE(window, 0u) << program.readAllStandardError().toStdString();
  Keys({QStringLiteral("F5")});
  unsigned long preview = 0;
  const auto start = Clock::now();
  while (!preview && SecondsSince(start) < 30) {
    Keys({QStringLiteral("ctrl+p")});  // nothing while the run goes: its button is disabled
    const auto asked = Clock::now();
    while (!preview && SecondsSince(asked) < 1) {
      const QList<unsigned long> found = WindowsNamed(kListCaption);
      if (!found.isEmpty()) preview = found.back();
    }
  }
  ASSERT_NE(preview, 0u) << "the list did not open";
  QThread::msleep(800);
  SaveScreen(QStringLiteral("list-by-keys"));
  Activate(preview);
  Keys({QStringLiteral("ctrl+w")});
  const auto closing = Clock::now();
  while (!WindowsNamed(kListCaption).isEmpty() && SecondsSince(closing) < 5) QThread::msleep(50);
  EXPECT_TRUE(WindowsNamed(kListCaption).isEmpty()) << "Ctrl+W closes the preview";
  EXPECT_EQ(program.state(), QProcess::Running);
  EXPECT_FALSE(WindowsNamed(kMainCaption).isEmpty());
}

// Close during a long run through a server 20 ms away: the status bar says at once that the run
// stops, and the program ends once the datasets in hand are finished, without opening the rest.
TEST_F(ProgramDesktopTest, CloseDuringALongRunAnswersAtOnce) {
  if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on :3050";
  constexpr int kDatasets = 40;
  for (int rec = 1; rec <= kDatasets; ++rec) {
    inst.AddDataset(fixture::SampleDataset(rec, platform::Sjis("データ"), "100"));
  }
  testsupport::GiveFolderToServer(programData.path());
  testsupport::DelayingRelay far{std::chrono::milliseconds(20)};
  WriteIni("[APPLICATION]\r\nCONNECT=1\r\n[SERVER]\r\nHOSTNAME=" + far.Host() +
           "\r\nSYSDIR=" + inst.SystemFolder() + "\r\n");
  QProcessEnvironment env = WindowEnv();
  const unsigned long window = StartWindow(env);
  ASSERT_NE(window, 0u) << program.readAllStandardError().toStdString();
  Keys({QStringLiteral("F5")});
  QThread::msleep(1500);
  ASSERT_EQ(program.state(), QProcess::Running);
  const QImage before = Grab(window);
  const QRect status(0, before.height() - 26, before.width(), 26);
  ASSERT_TRUE(status.isValid());
  // The window manager's close (the title bar's button, or Alt+F4).
  const auto closed = Clock::now();
  XTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
  double changedAfter = 1e9;
  while (SecondsSince(closed) < 3 && program.state() == QProcess::Running) {
    const QImage now = Grab(window);
    if (now.size() == before.size() && now.copy(status) != before.copy(status)) {
      changedAfter = SecondsSince(closed);
      SaveScreen(QStringLiteral("stopping"));
      break;
    }
    QThread::msleep(20);
  }
  EXPECT_LT(changedAfter, 0.5) << "the status bar says that the run stops; the program "
                               << (program.state() == QProcess::Running ? "runs" : "ended");
  EXPECT_LT(SecondsToEnd(), 15);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_LT(far.Take().otherConnections, kDatasets)
      << "the datasets after the close are not opened";
}

// A system database behind a server that accepts and never answers: the main window shows at
// once, its status line saying which server it waits for, and a close during the wait ends the
// program with no failure box once the attach has given up.
TEST_F(ProgramDesktopTest, ASilentServerAtStartUpShowsTheWindowAtOnce) {
  e2e::SilentServer silent;
  UseServer(silent);
  QProcessEnvironment env = WindowEnv();
  env.insert("BALANCE_CHECK_CONNECT_TIMEOUT", "4");
  program.setProcessEnvironment(env);
  const auto start = Clock::now();
  program.start(QStringLiteral(BALANCE_CHECK_BIN), {});
  const unsigned long window = WaitForWindow(kMainCaption, program, 10);
  const double shownAfter = SecondsSince(start);
  ASSERT_NE(window, 0u) << program.readAllStandardError().toStdString();
  EXPECT_LT(shownAfter, 1.0);
  QThread::msleep(800);
  SaveScreen(QStringLiteral("silent-server-start"));
  const QImage shown = Grab(window);
  EXPECT_EQ(shown.size(), QSize(674, 441)) << "the main window, not a box";
  EXPECT_EQ(program.state(), QProcess::Running);
  Activate(window);
  Keys({QStringLiteral("alt+F4")});
  EXPECT_LT(SecondsToEnd(), 10);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_TRUE(WindowsNamed(kMainCaption).isEmpty()) << "no failure box after a close";
}

// A run with a dataset it cannot open ends with one box that names it and says why, over the
// window; Enter answers it, and the focus is back on the control that started the run.
TEST_F(ProgramDesktopTest, ARunThatCouldNotCheckADatasetSaysWhyInABox) {
  inst.AddDataset(fixture::SampleDataset(1, platform::Sjis("データ"), "100"));
  fixture::RegisteredDataset gone = fixture::SampleDataset(2, platform::Sjis("削除済み"), "0");
  gone.createDatabase = false;
  inst.AddDataset(gone);
  const unsigned long window = StartWindow(WindowEnv());
  ASSERT_NE(window, 0u) << program.readAllStandardError().toStdString();
  QThread::msleep(500);
  Keys({QStringLiteral("F5")});
  const unsigned long box = WaitForWindow(QString::fromUtf8("確認できなかったデータ"), program, 20);
  ASSERT_NE(box, 0u) << "no box at the run's end";
  QThread::msleep(500);
  SaveScreen(QStringLiteral("unchecked-box"));
  const QImage shown = Grab(box);
  EXPECT_GE(shown.width(), 300) << "the box's lines have room";
  Keys({QStringLiteral("Return")});
  const auto answered = Clock::now();
  while (!WindowsNamed(QString::fromUtf8("確認できなかったデータ")).isEmpty() &&
         SecondsSince(answered) < 5) {
    QThread::msleep(50);
  }
  EXPECT_TRUE(WindowsNamed(QString::fromUtf8("確認できなかったデータ")).isEmpty());
  EXPECT_EQ(program.state(), QProcess::Running) << "Enter answered the box, not the window";
  // F5 started the run from the findings: F5 again runs it again, and the box comes back.
  Keys({QStringLiteral("F5")});
  EXPECT_NE(WaitForWindow(QString::fromUtf8("確認できなかったデータ"), program, 20), 0u);
  Keys({QStringLiteral("Return")});
}

// Enter on 残高チェック runs the check; at its end the focus is back on 残高チェック (not on
// 閉じる, the one button enabled during the run), so Enter again runs it again and the program
// goes on. Each run opens the dataset once, which the relay before the server counts.
TEST_F(ProgramDesktopTest, EnterTwiceRunsTheCheckTwice) {
  if (!testsupport::ServerAnswers()) GTEST_SKIP() << "no Firebird server answers on :3050";
  inst.AddDataset(fixture::SampleDataset(1, platform::Sjis("データ"), "100"));
  testsupport::GiveFolderToServer(programData.path());
  testsupport::DelayingRelay relay{std::chrono::milliseconds(0)};
  WriteIni("[APPLICATION]\r\nCONNECT=1\r\n[SERVER]\r\nHOSTNAME=" + relay.Host() +
           "\r\nSYSDIR=" + inst.SystemFolder() + "\r\n");
  const unsigned long window = StartWindow(WindowEnv());
  ASSERT_NE(window, 0u) << program.readAllStandardError().toStdString();
  QThread::msleep(500);
  relay.Take();
  // The findings have the focus at start; Tab goes to 残高チェック.
  Keys({QStringLiteral("Tab"), QStringLiteral("Return")});
  QThread::msleep(2500);
  EXPECT_EQ(relay.Take().otherConnections, 1) << "Enter ran the check";
  SaveScreen(QStringLiteral("after-enter"));
  Keys({QStringLiteral("Return")});
  QThread::msleep(2500);
  EXPECT_EQ(program.state(), QProcess::Running) << "the second Enter closed the window";
  EXPECT_EQ(relay.Take().otherConnections, 1) << "the second Enter ran the check again";
}

// Under the desktop's dark theme (GTK's Adwaita:dark through Qt's GTK theme) every text of the
// main window after a run, of the preview's bar and of the margin dialog reads against its own
// background (WCAG AA: 4.5:1), and the page stays white paper.
TEST_F(ProgramDesktopTest, EveryTextReadsUnderADarkTheme) {
  if (!QFile::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/"
                                    "libqgtk3.so"))) {
    GTEST_SKIP() << "no GTK theme for Qt (qt6-gtk-platformtheme)";
  }
  inst.AddDataset(fixture::SampleDataset(1, platform::Sjis("データ"), "100"));
  QProcessEnvironment env = WindowEnv();
  env.insert("QT_QPA_PLATFORMTHEME", "gtk3");
  env.insert("GTK_THEME", "Adwaita:dark");
  const unsigned long window = StartWindow(env);
  ASSERT_NE(window, 0u) << program.readAllStandardError().toStdString();
  Keys({QStringLiteral("F5")});
  QThread::msleep(2500);
  SaveScreen(QStringLiteral("dark-main"));
  const QImage main = Grab(window);
  ASSERT_GE(main.width(), 670);
  const std::vector<testsupport::TextArea> mainAreas = {
      {"the findings", QRect(22, 122, 500, 200)},
      {"the status bar", QRect(2, main.height() - 26, 500, 24)},
      {"the caption データパス", QRect(19, 17, 88, 20)},
      {"the caption 商号", QRect(19, 41, 88, 20)},
      {"the caption 会計期間", QRect(19, 65, 88, 20)},
      {"残高チェック", QRect(561, 121, 98, 31)},
  };
  const QRgb face = main.pixel(5, 100);
  EXPECT_LT(qGray(face), 100) << "the window takes the dark theme's face";
  EXPECT_EQ(testsupport::UnreadableTexts(main, mainAreas), std::vector<std::string>());

  Keys({QStringLiteral("ctrl+p")});
  unsigned long preview = 0;
  for (const auto start = Clock::now(); !preview && SecondsSince(start) < 20;) {
    const QList<unsigned long> found = WindowsNamed(kListCaption);
    if (!found.isEmpty()) preview = found.back();
  }
  ASSERT_NE(preview, 0u) << "the list did not open";
  QThread::msleep(1500);
  SaveScreen(QStringLiteral("dark-preview"));
  const QImage bar = Grab(preview);
  EXPECT_GE(TextContrast(bar, QRect(320, 5, 43, 20)), 4.5) << "the zoom";
  EXPECT_GE(TextContrast(bar, QRect(547, 5, 88, 20)), 4.5) << "the page";
  EXPECT_EQ(bar.pixel(bar.width() / 2, bar.height() / 2) & 0xFFFFFF, 0xFFFFFFu)
      << "the page is white paper";

  Activate(preview);
  XTool(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(preview),
         QStringLiteral("99"), QStringLiteral("15"), QStringLiteral("click"), QStringLiteral("1")});
  unsigned long margins = 0;
  for (const auto start = Clock::now(); !margins && SecondsSince(start) < 10;) {
    const QList<unsigned long> found = WindowsNamed(QString::fromUtf8("設定"));
    if (!found.isEmpty()) margins = found.back();
  }
  ASSERT_NE(margins, 0u) << "the margin dialog did not open";
  QThread::msleep(800);
  SaveScreen(QStringLiteral("dark-margins"));
  const QImage dialog = Grab(margins);
  const std::vector<testsupport::TextArea> fields = {
      {"上", QRect(14 + 89, 9 + 34, 28, 18)},
      {"左", QRect(14 + 27, 9 + 69, 28, 18)},
      {"縦補正", QRect(12 + 90, 160 + 26, 28, 18)},
      {"横補正", QRect(12 + 90, 160 + 50, 28, 18)},
      {"the directions", QRect(14 + 88, 9 + 56, 89, 53)},
  };
  EXPECT_EQ(testsupport::UnreadableTexts(dialog, fields), std::vector<std::string>());
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // On the X server when there is one; the tests skip on any other platform.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
