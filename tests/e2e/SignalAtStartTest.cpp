// A termination signal at any moment after the program's own code starts ends a batch run with
// status 5, its JSON document and its reason, never with the signal's own death.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "e2e/ProgramTest.h"
#include "support/TestSystem.h"

namespace {

using json = nlohmann::json;

// Whether the process has SIGTERM blocked now (its own code started), from its status.
bool TerminationBlocked(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) == 0) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return mask & (1ull << (SIGTERM - 1));
    }
  }
  return false;
}

TEST_F(ProgramTest, TheSignalsAreBlockedBeforeAnyLibraryStarts) {
  const std::string probe = home / "probe";
  QProcessEnvironment env = Env();
  env.insert("LD_PRELOAD", SIGNAL_MASK_PROBE_LIB);
  env.insert("SIGNAL_MASK_PROBE", QString::fromStdString(probe));
  const Result r = Run({"--version"}, env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(probe), "blocked");
}

TEST_F(ProgramTest, ASignalAtAnyMomentGivesStatusFiveWithItsDocument) {
  const QProcessEnvironment env = DemoEnv();
  int stopped = 0;
  for (const int delayUs : {0, 500, 1000, 2000, 3000, 4000, 6000, 8000, 12000, 16000, 24000, 32000,
                            48000, 64000, 96000, 128000, 192000}) {
    SCOPED_TRACE("SIGTERM " + std::to_string(delayUs) + " µs after the start");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BALANCE_CHECK_BIN), {"--batch", "--json"});
    ASSERT_TRUE(p.waitForStarted(10000));
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    const bool started = TerminationBlocked(p.processId());
    ASSERT_EQ(kill(static_cast<pid_t>(p.processId()), SIGTERM), 0);
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string out = p.readAllStandardOutput().toStdString();
    const std::string err = p.readAllStandardError().toStdString();
    if (!started) {
      // Still in the dynamic loader: nothing of the program's had run to speak.
      EXPECT_EQ(out + err, "");
      continue;
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err;
    const json doc = json::parse(out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << out;
    if (doc.at("complete") == true) continue;  // the signal came after the last dataset
    ++stopped;
    EXPECT_EQ(p.exitCode(), 5) << err;
    EXPECT_EQ(doc.at("exitStatus"), 5);
    const std::string last = err.substr(err.rfind('\n', err.size() - 2) + 1);
    EXPECT_EQ(last.rfind("balance-check: the run stopped before its end", 0), 0u) << err;
  }
  EXPECT_GE(stopped, 4) << "the sweep reached the program's own code";
}

}  // namespace
