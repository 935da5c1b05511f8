// How many connections a check run keeps to a server that refuses some: a refusal while the
// run had others open lowers the bound and is tried again; one of the run's only connection is
// final; other failures are never tried again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "data/ServersSeen.h"

using data::ServersSeen;
using Retry = ServersSeen::Retry;

namespace {

// Opens `count` connections to the host and returns their turns.
std::vector<ServersSeen::AttachTurn> Open(ServersSeen& seen, const std::string& host, int count) {
  std::vector<ServersSeen::AttachTurn> turns;
  for (int i = 0; i < count; ++i) {
    turns.push_back(seen.BeginAttach(host));
    seen.Attached(turns.back());
  }
  return turns;
}

}  // namespace

TEST(ServerConnections, WhatAFailedAttemptComesTo) {
  const struct {
    const char* what;
    int openBefore;  // connections of the run already open
    bool refused;
    Retry expected;
    int allowedAfter;
  } cases[] = {
      {"the run's only connection refused", 0, true, Retry::No, 0},
      {"another failure beside open ones", 3, false, Retry::No, 0},
      {"refused beside three open", 3, true, Retry::Now, 3},
      {"refused beside one open", 1, true, Retry::Now, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ServersSeen seen;
    Open(seen, "fs01", c.openBefore);
    const ServersSeen::AttachTurn turn = seen.BeginAttach("fs01");
    EXPECT_EQ(seen.Failed(turn, c.refused), c.expected);
    EXPECT_EQ(seen.ConnectionsAllowed("fs01"), c.allowedAfter);
    EXPECT_EQ(seen.ConnectionsAllowed("fs02"), 0) << "another server keeps its own";
  }
}

// Refused beside connections still opening, the bound comes down one at a time; refusals of
// attempts begun under a bound already lowered do not lower it again.
TEST(ServerConnections, RefusalsUnderAnOlderBoundDoNotLowerItAgain) {
  ServersSeen seen;
  std::vector<ServersSeen::AttachTurn> opening;
  for (int i = 0; i < 5; ++i) opening.push_back(seen.BeginAttach("fs01"));
  EXPECT_EQ(seen.Failed(opening[0], true), Retry::Now);
  EXPECT_EQ(seen.ConnectionsAllowed("fs01"), 4) << "four others were still opening";
  EXPECT_EQ(seen.Failed(opening[1], true), Retry::Now);
  EXPECT_EQ(seen.Failed(opening[2], true), Retry::Now);
  EXPECT_EQ(seen.ConnectionsAllowed("fs01"), 4);
  seen.Attached(opening[3]);
  seen.Attached(opening[4]);
  const ServersSeen::AttachTurn again = seen.BeginAttach("fs01");
  EXPECT_EQ(seen.Failed(again, true), Retry::Now);
  EXPECT_EQ(seen.ConnectionsAllowed("fs01"), 2) << "the server held the two open ones";
}

// At the bound, an attempt waits for a connection to close; alone after one closed moments
// before, a refusal is tried once more when the server has had time to see it go, and a
// refusal then is final.
TEST(ServerConnections, AtTheBoundAnAttemptWaitsForAClose) {
  ServersSeen seen;
  std::vector<ServersSeen::AttachTurn> open = Open(seen, "fs01", 1);
  const ServersSeen::AttachTurn refused = seen.BeginAttach("fs01");
  ASSERT_EQ(seen.Failed(refused, true), Retry::Now);
  ASSERT_EQ(seen.ConnectionsAllowed("fs01"), 1);

  std::atomic<bool> began{false};
  std::thread waiter([&] {
    const ServersSeen::AttachTurn turn = seen.BeginAttach("fs01", Retry::Now);
    began = true;
    EXPECT_EQ(seen.Failed(turn, true), Retry::WhenQuiet) << "one closed as it began";
    const ServersSeen::AttachTurn last = seen.BeginAttach("fs01", Retry::WhenQuiet);
    EXPECT_EQ(seen.Failed(last, true), Retry::No);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(began) << "the one connection allowed is open";
  seen.Closed("fs01");
  waiter.join();
  EXPECT_TRUE(began);
}
