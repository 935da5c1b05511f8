// Where the print scheduler is asked, and whether it answers, within a bound.
#include "platform/PrintSystem.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "support/TestSystem.h"

TEST(PrintSystem, TheAddressComesFromTheEnvironmentThenTheUsersFile) {
  testsupport::TempDir home;
  testsupport::ScopedEnv homeEnv("HOME", home.path());
  testsupport::ScopedEnv server("CUPS_SERVER", "");
  unsetenv("CUPS_SERVER");
  testsupport::WriteFile(home / ".cups/client.conf", "# mine\nServerName printhost:6310\r\n");
  EXPECT_EQ(platform::PrintSystemAddress(), "printhost:6310");
  setenv("CUPS_SERVER", "/run/other.sock", 1);
  EXPECT_EQ(platform::PrintSystemAddress(), "/run/other.sock");
  unsetenv("CUPS_SERVER");
  // A hostile file: one line of 10 MiB is not read beyond its first 64 KiB.
  testsupport::WriteFile(home / ".cups/client.conf", std::string(10 << 20, 'x'));
  EXPECT_NE(platform::PrintSystemAddress(), std::string(10 << 20, 'x'));
}

TEST(PrintSystem, ASchedulerThatNeverAnswersIsNamedWithinTheBound) {
  testsupport::TempDir dir;
  const std::string path = dir / "cups.sock";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(fd, 8), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::PrintSystemSilence(path, 300),
            "the print system at " + path + " does not answer within 1 s");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2);
  close(fd);
  EXPECT_EQ(platform::PrintSystemSilence(path, 300),
            "the print system at " + path + " cannot be reached: Connection refused");
  EXPECT_EQ(
      platform::PrintSystemSilence(dir / "none.sock", 300),
      "the print system at " + dir / "none.sock" + " cannot be reached: No such file or directory");
}
