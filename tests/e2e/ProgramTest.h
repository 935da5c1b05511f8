// The balance-check program run as a process in a scratch installation.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <string>
#include <vector>

#include "fixture/FixtureDb.h"
#include "support/TestSystem.h"

namespace e2e {

struct Result {
  int exitCode = -1;
  std::string out, err;
};

// A server that accepts connections and never answers, on a port of loopback.
class SilentServer {
 public:
  SilentServer();  // the kernel completes the handshakes; nobody reads or writes
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int Port() const { return port_; }

 private:
  int port_ = 0;
  int fd_ = -1;
};

// A run that SIGTERM ended; seconds from the signal to the end.
struct Terminated {
  Result result;
  double seconds = 0;
  bool normalExit = false;
};

// Runs a program with arguments and environment entries ("NAME=value") as raw bytes, which
// QProcess cannot carry when they are no UTF-8. exitCode is -1 when it did not exit.
Result RunRaw(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& environment);

// Starts the program and returns once its check run has connected to the system database
// (its status line on standard error, which is read into err); false when it did not get there.
// What the result document's schema finds wrong with the document; empty when it accepts it.
std::string SchemaErrors(const std::string& document);

bool StartUntilConnected(QProcess& p, const std::string& program, const QStringList& args,
                         const QProcessEnvironment& env, std::string& err);

class ProgramTest : public ::testing::Test {
 protected:
  testsupport::TempDir runtime, programData, home;
  testsupport::ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.path()};

  QProcessEnvironment Env(bool offscreen = false) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
    env.insert("PROGRAMDATA", QString::fromStdString(programData.path()));
    env.insert("HOME", QString::fromStdString(home.path()));
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (offscreen) env.insert("QT_QPA_PLATFORM", "offscreen");
    // Runs speak English here, the stable texts that scripts match; JapaneseEnv for the
    // operator's language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.remove(name);
    env.insert("LANG", "en_US.UTF-8");
    return env;
  }
  QProcessEnvironment JapaneseEnv(bool offscreen = false) const {
    QProcessEnvironment env = Env(offscreen);
    env.insert("LANG", "ja_JP.UTF-8");
    return env;
  }

  Result Run(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BALANCE_CHECK_BIN), args);
    EXPECT_TRUE(p.waitForFinished(60000)) << "balance-check did not end";
    return {p.exitCode(), p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
  }
  Result RunBatch() { return Run({"--batch"}, Env()); }

  // The demo installation made by its program in home; the environment that points at it.
  QProcessEnvironment DemoEnv() {
    QProcess demo;
    demo.start(QStringLiteral(DEMO_INSTALLATION_BIN), {QString::fromStdString(home.path())});
    EXPECT_TRUE(demo.waitForFinished(60000));
    EXPECT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    QProcessEnvironment env = Env();
    env.insert("PROGRAMDATA", QString::fromStdString(home / "ProgramData"));
    return env;
  }

  void SetUp() override { fixture::CreateSystemDatabase(programData / "DADIDEVEVU/ZAIMU/DATA"); }

  void WriteIni(const std::string& body) {
    testsupport::WriteFile(programData / "DADIDEVEVU/ZAIMU/ZEDEDAZIDAVU.INI", body);
  }

  // The configuration of server mode, on a server that never answers.
  void UseServer(const SilentServer& server) {
    WriteIni("[APPLICATION]\r\nCONNECT=1\r\n[SERVER]\r\nHOSTNAME=localhost/" +
             std::to_string(server.Port()) + "\r\nSYSDIR=/srv/corvant\r\n");
  }

  // Starts balance-check and sends it SIGTERM once its attach waits on a silent server.
  Terminated TerminateWhileTheAttachHangs(const QStringList& args);
};

}  // namespace e2e

using e2e::ProgramTest;
using e2e::Result;
using e2e::SchemaErrors;
using e2e::SilentServer;
