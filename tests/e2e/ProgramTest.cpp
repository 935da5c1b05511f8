/*
 * Runs the tested programs as child processes for end-to-end tests. SilentServer keeps a loopback
 * listening socket open for its lifetime, so connections complete but are never answered.
 * TerminateWhileTheAttachHangs depends on that to send SIGTERM while the tool is still attaching.
 * RunRaw forks and execs directly so arguments and environment pass as raw bytes, and SchemaErrors
 * checks a result document with Python's jsonschema.
 */
#include "e2e/ProgramTest.h"

#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QThread>
#include <chrono>
#include <fstream>
#include <sstream>

#include "support/FreezingProxy.h"

namespace e2e {

// port_ is declared before fd_, so it is already initialised when ListenOnLoopback receives it,
// and Port() reads it afterward.
SilentServer::SilentServer() : fd_(testsupport::ListenOnLoopback(port_)) {}

SilentServer::~SilentServer() {
  close(fd_);
}

Terminated ProgramTest::TerminateWhileTheAttachHangs(const QStringList& args) {
  QProcess p;
  p.setProcessEnvironment(Env());
  p.setReadChannel(QProcess::StandardError);
  p.start(QStringLiteral(BALANCE_CHECK_BIN), args);
  Terminated ended;
  std::string& err = ended.result.err;
  // Reads standard error until the tool's status line appears; a 30-second wait with no new bytes
  // records a failure and returns with exitCode still -1.
  while (err.find("status: ") == std::string::npos) {
    if (!p.waitForReadyRead(30000)) {
      ADD_FAILURE() << "no status line: " << err;
      return ended;
    }
    err += p.readAllStandardError().toStdString();
  }
  QThread::msleep(500);  // the attach is waiting on the silent server now
  const auto start = std::chrono::steady_clock::now();
  // The clock starts just before the signal. normalExit tells whether the tool ended by itself
  // after SIGTERM or was ended by the signal.
  kill(static_cast<pid_t>(p.processId()), SIGTERM);
  EXPECT_TRUE(p.waitForFinished(20000)) << "the tool did not end";
  ended.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  err += p.readAllStandardError().toStdString();
  ended.result.out = p.readAllStandardOutput().toStdString();
  ended.result.exitCode = p.exitCode();
  ended.normalExit = p.exitStatus() == QProcess::NormalExit;
  return ended;
}

bool StartUntilConnected(QProcess& p, const std::string& program, const QStringList& args,
                         const QProcessEnvironment& env, std::string& err) {
  p.setProcessEnvironment(env);
  p.setReadChannel(QProcess::StandardError);
  p.start(QString::fromStdString(program), args);
  // Either language's "connected" line ends the wait, so both Env and JapaneseEnv runs work.
  while (err.find("status: 接続しました。") == std::string::npos &&
         err.find("status: Connected.") == std::string::npos) {
    if (!p.waitForReadyRead(30000)) return false;
    err += p.readAllStandardError().toStdString();
  }
  return true;
}

Result RunRaw(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& environment) {
  testsupport::TempDir dir;
  const std::string out = dir / "out", err = dir / "err";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child gets only these entries plus any sanitizer settings; nothing else is inherited from
  // the test's environment.
  std::vector<std::string> entries = environment;
  // A sanitizer build's programs keep the sanitizer's settings (its suppressions).
  for (const char* name : {"TSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) entries.push_back(std::string(name) + "=" + value);
  }
  std::vector<char*> envp;
  for (const std::string& e : entries) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t child = fork();
  // The child's output goes to files rather than pipes, so the parent can simply block in waitpid
  // without draining anything. A failed execve shows up as exit code 127.
  if (child == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // A child ended by a signal reports -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
}

// What the schema finds wrong with the document; empty when it accepts it.
std::string SchemaErrors(const std::string& document) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "doc.json", document);
  QProcess p;
  // check_schema runs first, so a broken schema raises an error and exits non-zero with its
  // message on standard error. Validation errors are printed one per line.
  p.start("python3", {"-c",
                      "import json, sys, jsonschema\n"
                      "schema = json.load(open(sys.argv[1]))\n"
                      "jsonschema.Draft202012Validator.check_schema(schema)\n"
                      "v = jsonschema.Draft202012Validator(schema)\n"
                      "errors = [e.message for e in v.iter_errors(json.load(open(sys.argv[2])))]\n"
                      "print('\\n'.join(errors)); sys.exit(1 if errors else 0)\n",
                      QStringLiteral(RESULT_SCHEMA), QString::fromStdString(dir / "doc.json")});
  if (!p.waitForFinished(60000)) return "the validator did not end";
  if (p.exitCode() == 0) return {};
  return "schema: " + p.readAllStandardOutput().toStdString() +
         p.readAllStandardError().toStdString();
}

}  // namespace e2e
