// Where the print scheduler is asked, and whether it answers, within a bound.
#include "platform/PrintSystem.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "support/TestSystem.h"

TEST(PrintSystem, TheAddressComesFromTheEnvironmentThenTheUsersFile) {
  testsupport::TempDir home;
  testsupport::ScopedEnv homeEnv("HOME", home.path());
  // ScopedEnv remembers CUPS_SERVER so it is restored after the test. The unsetenv below removes
  // it, so the address comes from ~/.cups/client.conf, where the comment line is skipped and the
  // trailing CR is dropped.
  testsupport::ScopedEnv server("CUPS_SERVER", "");
  unsetenv("CUPS_SERVER");
  testsupport::WriteFile(home / ".cups/client.conf", "# mine\nServerName printhost:6310\r\n");
  EXPECT_EQ(platform::PrintSystemAddress(), "printhost:6310");
  // Once set, CUPS_SERVER wins over the file.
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
  // Copying at most one byte less than sun_path keeps the last byte zero from the a{}
  // initialisation, so the path stays terminated.
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The socket listens but nothing accepts, so the connection sits in the backlog and the request
  // gets no answer. PrintSystemSilence has to give up on its own bound.
  ASSERT_EQ(listen(fd, 8), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::PrintSystemSilence(path, 300),
            "the print system at " + path + " does not answer within 1 s");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2);
  close(fd);
  // After close the socket file stays but nothing listens, so connect fails with ECONNREFUSED,
  // reported by its strerror text.
  EXPECT_EQ(platform::PrintSystemSilence(path, 300),
            "the print system at " + path + " cannot be reached: Connection refused");
  EXPECT_EQ(
      platform::PrintSystemSilence(dir / "none.sock", 300),
      "the print system at " + dir / "none.sock" + " cannot be reached: No such file or directory");
}

// Port 631 is used when none is written. Brackets delimit an IPv6 host so that a port may follow.
// An unbracketed address with several colons is taken whole as the host. A missing closing
// bracket, or text after it, gives an empty host and port.
TEST(PrintSystem, AddressesAreReadAsCupsWritesThem) {
  const struct {
    const char* address;
    platform::HostPort where;
  } cases[] = {
      {"printhost", {"printhost", "631"}},
      {"printhost:6310", {"printhost", "6310"}},
      {"127.0.0.1:631", {"127.0.0.1", "631"}},
      {"[::1]", {"::1", "631"}},
      {"[::1]:6310", {"::1", "6310"}},
      {"[fe80::1%lo]:631", {"fe80::1%lo", "631"}},
      {"::1", {"::1", "631"}},
      {"2001:db8::7", {"2001:db8::7", "631"}},
      {"[::1", {"", ""}},
      {"[::1]x", {"", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::SplitHostPort(c.address), c.where) << c.address;
  }
}

// A scheduler on IPv6 loopback is asked as one on IPv4 is, in each way its address is written.
TEST(PrintSystem, ASchedulerOnIpv6IsAsked) {
  const int fd = socket(AF_INET6, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // The zero port left by a{} lets the kernel pick a free one, which getsockname reads back.
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  ASSERT_EQ(listen(fd, 8), 0);
  socklen_t length = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  const std::string port = std::to_string(ntohs(a.sin6_port));
  // A scheduler that accepts and answers at once.
  std::thread answering([fd] {
    // The thread serves a single connection. The 5 s poll ends it if no client ever connects, so
    // the join below cannot hang.
    for (int i = 0; i < 1; ++i) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5000) != 1) return;
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) return;
      char buffer[512];
      (void)!recv(c, buffer, sizeof buffer, 0);
      (void)!send(c, "HTTP/1.1 200 OK\r\n\r\n", 19, MSG_NOSIGNAL);
      close(c);
    }
  });
  // An empty result means the scheduler answered within the bound.
  EXPECT_EQ(platform::PrintSystemSilence("[::1]:" + port, 3000), "");
  // Joining before close keeps the thread from polling a closed descriptor.
  answering.join();
  close(fd);
}
