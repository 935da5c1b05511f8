/*
 * Sets up the shared-machine fixture and runs programs as root or as nobody. SetUp needs root,
 * finds nobody's account and prepares both homes under a sticky, world-writable folder. Run builds
 * a bare environment and wraps the program: first in setpriv to drop to nobody, then in unshare
 * when a namespace script is given.
 */
#include "e2e/UsersTest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <filesystem>

namespace e2e {

void UsersTest::SetUp() {
  // Only root can switch users with setpriv and chown the folders below, so other runs are
  // skipped.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the programs as another user";
  nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // Open to all as /tmp is: sticky, so that no one may move another's entries.
  ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
  for (const std::string& h : {rootHome, nobodyHome}) std::filesystem::create_directories(h);
  // Runs as nobody must be able to write their own home, so it is handed over once the folder
  // exists.
  ASSERT_EQ(chown(nobodyHome.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
}

Result UsersTest::Run(bool asNobody, const std::string& program, const QStringList& args,
                      const std::map<std::string, std::string>& extra,
                      const std::string& namespaceScript, const std::string& folder) {
  QProcessEnvironment env;
  env.insert("HOME", QString::fromStdString(Home(asNobody)));
  env.insert("PATH", "/usr/bin:/bin:/usr/sbin:/sbin");
  env.insert("LANG", "C.UTF-8");
  env.insert("PROGRAMDATA", QString::fromStdString(nobodyHome + "/demo/ProgramData"));
  // Extra entries go in after the defaults, so one named HOME or LANG replaces the default value.
  for (const auto& [name, value] : extra) {
    env.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  QStringList command = {QString::fromStdString(program)};
  command += args;
  if (asNobody) {
    command = QStringList{"setpriv", "--reuid=" + QString::number(nobody->pw_uid),
                          "--regid=" + QString::number(nobody->pw_gid), "--clear-groups"} +
              command;
  }
  // unshare wraps the setpriv command, so the script runs as root inside the new namespace before
  // exec "$@" drops privileges. The trailing "sh" becomes $0, leaving only the command in "$@".
  if (!namespaceScript.empty()) {
    command = QStringList{"unshare",
                          "--mount",
                          "--propagation",
                          "private",
                          "sh",
                          "-c",
                          QString::fromStdString(namespaceScript) + " && exec \"$@\"",
                          "sh"} +
              command;
  }
  // A run as root, or one whose runtime folder is refused, locks in /tmp.
  testsupport::SharedToolLockTurn turn;
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(folder));
  // takeFirst removes the outermost program, so the rest of the list becomes its arguments.
  p.start(command.takeFirst(), command);
  EXPECT_TRUE(p.waitForFinished(120000)) << program << " did not end";
  return {p.exitCode(), p.readAllStandardOutput().toStdString(),
          p.readAllStandardError().toStdString()};
}

}  // namespace e2e
