// On a machine shared with other users, the folders the tool writes in are trusted by their
// owner, not because it can write there: a lock folder another user made first, with links
// planted at the engine's file names, and session variables that point into another user's
// folders change nothing of anyone else's, as root and as a normal user.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <filesystem>
#include <map>
#include <sstream>

#include "e2e/UsersTest.h"
#include "support/TestSystem.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kAttacker = 4242;  // a local user with no entry in the password database

// Every entry below FOLDER with its owner, mode and bytes: what another user would see changed.
std::string Snapshot(const std::string& folder) {
  std::ostringstream out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    struct stat st;
    lstat(e.path().c_str(), &st);
    out << e.path().string() << " " << st.st_uid << " " << std::oct << (st.st_mode & 07777)
        << std::dec;
    if (S_ISREG(st.st_mode)) {
      out << " " << testsupport::ReadFile(e.path());
    } else if (S_ISLNK(st.st_mode)) {
      out << " -> " << fs::read_symlink(e.path()).string();
    }
    out << "\n";
  }
  return out.str();
}

struct FileState {
  std::string bytes;
  uid_t owner = 0;
  mode_t mode = 0;
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return {testsupport::ReadFile(path), st.st_uid, static_cast<mode_t>(st.st_mode & 07777)};
}

class SharedMachineTest : public e2e::UsersTest {
 protected:
  void SetUp() override {
    UsersTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const e2e::Result demo = Run(true, DEMO_INSTALLATION_BIN, {"demo"}, {}, "", nobodyHome);
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    // A dataset whose check fails: its database error is logged in FB_ERROR.TXT. Dropped by
    // the installation's owner, in an engine of its own that leaves no lock behind.
    const std::string lock = nobodyHome + "/isql-lock";
    fs::create_directories(lock);
    ASSERT_EQ(chown(lock.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    testsupport::WriteFile(dir / "drop.sql", "DROP TABLE KAMOKU_SZ;\nCOMMIT;\n");
    const e2e::Result drop =
        Run(true, "isql-fb",
            {"-q", "-user", "SYSDBA", "-i", QString::fromStdString(dir / "drop.sql"),
             QString::fromStdString(nobodyHome + "/demo/ProgramData/DADIDEVEVU/ZAIMU/DATA/0003/"
                                                 "VOSKEN.fdb")},
            {{"FIREBIRD_LOCK", lock}});
    ASSERT_EQ(drop.exitCode, 0) << drop.out << drop.err;
    // Another user's world-writable folder, whose balance-check entry leads to another of its.
    fs::create_directories(attacker + "/target");
    fs::create_symlink(attacker + "/target", attacker + "/balance-check");
    for (const std::string& p : {attacker, attacker + "/target"}) {
      ASSERT_EQ(chmod(p.c_str(), 0777), 0);
      ASSERT_EQ(chown(p.c_str(), kAttacker, kAttacker), 0);
    }
    ASSERT_EQ(lchown((attacker + "/balance-check").c_str(), kAttacker, kAttacker), 0);
  }

  // The program as an installed one, which logs in the user's state folder.
  std::string Installed(bool asNobody) {
    const std::string bin = Home(asNobody) + "/.local/bin";
    fs::create_directories(bin);
    fs::copy_file(BALANCE_CHECK_BIN, bin + "/balance-check", fs::copy_options::overwrite_existing);
    if (asNobody) {
      for (const std::string& p : {Home(true) + "/.local", bin, bin + "/balance-check"}) {
        EXPECT_EQ(chown(p.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      }
    }
    return bin + "/balance-check";
  }

  const std::string attacker = dir / "attacker";
};

// Before a Firebird server ever ran, another user makes /tmp/firebird (0777) and plants links
// at the engine's file names. The run neither follows them nor works in that folder: every
// victim stays as it was and the findings are those of a clean machine.
TEST_F(SharedMachineTest, APlantedEngineLockFolderChangesNothingOfAnyonesElse) {
  if (std::system("unshare --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no unshare";
  if (!fs::exists("/tmp/firebird")) fs::create_directory("/tmp/firebird");
  for (const bool asNobody : {false, true}) {
    SCOPED_TRACE(asNobody ? "as a normal user" : "as root");
    const std::string victim = dir / (asNobody ? "victim-nobody" : "victim-root");
    testsupport::WriteFile(victim, "precious\n");
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    if (asNobody) {
      ASSERT_EQ(chown(victim.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const FileState before = StateOf(victim);
    const e2e::Result clean =
        Run(asNobody, BALANCE_CHECK_BIN, {"--batch"}, {{"LANG", "en_US.UTF-8"}});
    const std::string plant =
        "mount -t tmpfs -o mode=0777,uid=4242,gid=4242 tmpfs /tmp/firebird && "
        "setpriv --reuid=4242 --regid=4242 --clear-groups sh -c 'for n in fb_init fb12_trace "
        "fb_lock_mgr fb_event_mgr fb12_monitor; do ln -s " +
        victim + " /tmp/firebird/$n; done'";
    const e2e::Result planted =
        Run(asNobody, BALANCE_CHECK_BIN, {"--batch"}, {{"LANG", "en_US.UTF-8"}}, plant);
    EXPECT_EQ(StateOf(victim), before) << "the victim's bytes, owner and mode";
    EXPECT_EQ(planted.exitCode, clean.exitCode) << planted.err;
    EXPECT_EQ(planted.out, clean.out);
    EXPECT_NE(planted.err.find("lock folder is not used, as it is not to be trusted (/tmp/firebird:"
                               " belongs to user 4242"),
              std::string::npos)
        << planted.err;
    EXPECT_EQ(clean.err.find("not to be trusted"), std::string::npos) << clean.err;
  }
}

// Session variables that point into another user's folders, or a cache folder that is a link
// into one: nothing is made or changed there, and each refusal is said.
TEST_F(SharedMachineTest, HostileSessionFoldersAreNotWrittenInto) {
  for (const bool asNobody : {false, true}) {
    SCOPED_TRACE(asNobody ? "as a normal user" : "as root");
    const std::string program = Installed(asNobody);
    const std::string home = Home(asNobody);
    const std::string before = Snapshot(attacker);

    // The error logs go to the user's own state folder, never through the planted link.
    const e2e::Result state = Run(asNobody, program, {"--batch"},
                                  {{"LANG", "en_US.UTF-8"}, {"XDG_STATE_HOME", attacker}});
    EXPECT_EQ(state.exitCode, 4) << state.err;
    EXPECT_NE(state.err.find("XDG_STATE_HOME is not used: " + attacker), std::string::npos)
        << state.err;
    EXPECT_TRUE(fs::exists(home + "/.local/state/balance-check/FB_ERROR.TXT"));
    EXPECT_EQ(Snapshot(attacker), before);

    // A runtime folder of another user's, or a relative one, is passed over.
    const e2e::Result runtime =
        Run(asNobody, program, {"--batch"},
            {{"LANG", "en_US.UTF-8"}, {"XDG_RUNTIME_DIR", attacker + "/balance-check"}});
    EXPECT_EQ(runtime.exitCode, 4) << runtime.err;
    EXPECT_NE(runtime.err.find("XDG_RUNTIME_DIR is not used: "), std::string::npos);
    const e2e::Result relative =
        Run(asNobody, program, {"--batch"}, {{"LANG", "en_US.UTF-8"}, {"XDG_RUNTIME_DIR", "rt"}},
            "", home);
    EXPECT_EQ(relative.exitCode, 4) << relative.err;
    EXPECT_NE(relative.err.find("XDG_RUNTIME_DIR is not used: rt: not an absolute path"),
              std::string::npos)
        << relative.err;
    EXPECT_FALSE(fs::exists(home + "/rt"));
    EXPECT_EQ(Snapshot(attacker), before);

    // A cache folder that leads into another user's folder is no folder for the engine's locks.
    const std::string bare = dir / (asNobody ? "bare-nobody" : "bare-root");
    fs::create_directories(bare);
    fs::create_symlink(attacker, bare + "/.cache");
    if (asNobody) {
      ASSERT_EQ(chown(bare.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      ASSERT_EQ(lchown((bare + "/.cache").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const e2e::Result cache =
        Run(asNobody, BALANCE_CHECK_BIN, {"--batch"},
            {{"LANG", "en_US.UTF-8"}, {"HOME", bare}, {"FIREBIRD_LOCK", attacker + "/target"}});
    EXPECT_EQ(cache.exitCode, 2) << cache.err;
    EXPECT_NE(cache.err.find("no folder of its own could be made: " + bare + "/.cache"),
              std::string::npos)
        << cache.err;
    EXPECT_EQ(Snapshot(attacker), before);
  }
}

}  // namespace
