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

// Runs a program with arguments and environment entries ("NAME=value") as raw bytes, which
// QProcess cannot carry when they are no UTF-8. exitCode is -1 when it did not exit.
Result RunRaw(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& environment);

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
};

}  // namespace e2e

using e2e::ProgramTest;
using e2e::Result;
