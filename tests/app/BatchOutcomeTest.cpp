#include "app/BatchOutcome.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/Cp932.h"

using namespace app;

TEST(BatchOutcome, TheLargestStatusWinsAndItsReasonComesLast) {
  struct Case {
    std::vector<std::pair<BatchStatus, std::string>> raised;
    int status;
    std::string reasons;
  } cases[] = {
      {{}, 0, ""},
      {{{kBatchFindings, ""}}, 1, ""},
      {{{kBatchUnchecked, "u"}, {kBatchListNotWritten, "l"}, {kBatchFindings, ""}},
       4,
       "balance-check: l\nbalance-check: u\n"},
      {{{kBatchStopped, "s"}, {kBatchUnchecked, "u"}}, 5, "balance-check: u\nbalance-check: s\n"},
  };
  for (const Case& c : cases) {
    BatchOutcome outcome;
    for (const auto& [status, reason] : c.raised) outcome.Raise(status, reason);
    std::ostringstream err;
    outcome.WriteReasons(err);
    EXPECT_EQ(outcome.Status(), c.status);
    EXPECT_EQ(err.str(), c.reasons);
  }
}

TEST(BatchOutcome, ACheckRunGivesItsStatuses) {
  TCheckRunOutcome run;
  run.Findings = 2;
  run.Unchecked = {platform::Sjis("[  2] 削除済み"), platform::Sjis("[ 14] 使用中")};
  BatchOutcome unchecked;
  AddCheckRun(run, unchecked);
  EXPECT_EQ(unchecked.Status(), kBatchUnchecked);
  std::ostringstream err;
  unchecked.WriteReasons(err);
  EXPECT_EQ(err.str(),
            "balance-check: 2 datasets could not be checked: [  2] 削除済み, [ 14] 使用中\n");

  run.Stopped = true;
  run.Visited = 3;
  run.Total = 40;
  BatchOutcome stopped;
  AddCheckRun(run, stopped);
  EXPECT_EQ(stopped.Status(), kBatchStopped);
  err.str("");
  stopped.WriteReasons(err);
  EXPECT_NE(err.str().find("balance-check: the run stopped before its end: stopped on request "
                           "after 3 of 40 registered datasets\n"),
            std::string::npos)
      << err.str();

  for (bool systemDatabase : {true, false}) {
    TCheckRunOutcome failed;
    (systemDatabase ? failed.SystemDatabaseFailed : failed.DatasetListFailed) = true;
    BatchOutcome outcome;
    AddCheckRun(failed, outcome);
    EXPECT_EQ(outcome.Status(), kBatchStopped) << "nothing was checked, never 0";
  }
}
