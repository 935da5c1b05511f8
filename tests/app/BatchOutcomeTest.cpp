/*
 * Checks how a batch run turns what happened into an exit status and the lines it writes to
 * stderr. BatchOutcome gathers raised statuses and their reasons, and AddCheckRun feeds it from a
 * check run's outcome. BatchView keeps the entries the workers hold until each is handed on, and
 * StoppedInHand and StoppedInHandLine describe the entries still held at a stop. BatchLine adds a
 * department to a listed account's line. Each case builds plain values, calls the code once and
 * compares the exact status, text or list that comes back.
 */
#include "app/BatchOutcome.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/BatchView.h"
#include "app/UncheckedReason.h"

#include "platform/Cp932.h"

using namespace app;

// With no raise the status is 0 and nothing is written, and a reason left empty (as with
// kBatchFindings here) writes no line. In the third case 'u' is raised first but written after
// 'l', so WriteReasons does not keep raise order; the status there is 4.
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
    // Pairs are raised in table order, so any other order in the expected text is the one
    // WriteReasons imposes.
    for (const auto& [status, reason] : c.raised) outcome.Raise(status, platform::Data(reason));
    std::ostringstream err;
    outcome.WriteReasons(err);
    EXPECT_EQ(outcome.Status(), c.status);
    EXPECT_EQ(err.str(), c.reasons);
  }
}

// Findings and unchecked datasets together end as kBatchUnchecked, not as the findings status.
TEST(BatchOutcome, ACheckRunGivesItsStatuses) {
  TCheckRunOutcome run;
  run.Findings = 2;
  run.Unchecked = {platform::Sjis("[  2] 削除済み"), platform::Sjis("[ 14] 使用中")};
  run.UncheckedWhy = {
      app::UncheckedReason(TCheckStage::Connection, "/d/0002/VOSKEN.fdb", "gone"),
      app::UncheckedReason(TCheckStage::AccountingInformation, "h:/d/0014/VOSKEN.fdb", "")};
  BatchOutcome unchecked;
  AddCheckRun(run, unchecked);
  EXPECT_EQ(unchecked.Status(), kBatchUnchecked);
  std::ostringstream err;
  unchecked.WriteReasons(err);
  // Names and reasons pair by position. A Connection reason reads as the database path plus the
  // detail after a colon, and an AccountingInformation reason with an empty detail ends at the
  // path with no colon.
  EXPECT_EQ(err.str(),
            "balance-check: [  2] 削除済み could not be checked: the database /d/0002/VOSKEN.fdb "
            "could not be opened: gone\n"
            "balance-check: [ 14] 使用中 could not be checked: the accounting information could "
            "not be read from h:/d/0014/VOSKEN.fdb\n");

  // The stop line states Visited and Total as "after 3 of 40". It is searched for, not compared
  // whole, because the unchecked reasons from above are still written beside it.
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

  // Each failure is tried on its own in a fresh outcome with no dataset visited.
  for (bool systemDatabase : {true, false}) {
    TCheckRunOutcome failed;
    (systemDatabase ? failed.SystemDatabaseFailed : failed.DatasetListFailed) = true;
    BatchOutcome outcome;
    AddCheckRun(failed, outcome);
    EXPECT_EQ(outcome.Status(), kBatchStopped) << "nothing was checked, never 0";
  }
}

namespace {

// Builds an entry whose catalogue position is index and whose name and data path follow from rec,
// so the expected text can be written out. Held(1, 2, ...) is named "会社2".
TDatasetInHand Held(size_t index, int rec, TCheckStage stage) {
  TDatasetInHand h;
  h.Index = index;
  h.Entry.REC = rec;
  h.Entry.Name = platform::Sjis("会社") + std::to_string(rec);
  h.Entry.DataPath = "/srv/corvant/" + std::to_string(rec);
  h.Stage = stage;
  return h;
}

}  // namespace

// The entries the workers hold, as a stop that cannot wait takes them: in catalogue order
// whatever order the workers report in, each at its latest stage, gone once handed on.
TEST(BatchView, KeepsTheEntriesInHandUntilTheyAreHandedOn) {
  std::ostringstream err;
  BatchView view(err, BatchView::Keeps::Datasets);
  view.Memo1Cleared();
  // The entries arrive out of catalogue order (3, 1, 2); the snapshot must give them by Index, not
  // by arrival.
  view.DatasetInHand(Held(3, 4, TCheckStage::Connection));
  view.DatasetInHand(Held(1, 2, TCheckStage::Connection));
  view.DatasetInHand(Held(2, 3, TCheckStage::Connection));
  // The same entry reported again at a later stage takes the place of its earlier report; it is
  // not added twice.
  view.DatasetInHand(Held(1, 2, TCheckStage::OpeningBalances));
  TDatasetVisit second = Held(1, 2, TCheckStage::None).Entry;
  second.State = TDatasetState::Checked;
  // Finishing the visit of REC 2 moves it out of inHand and into datasets.
  view.DatasetFinished(second);

  const BatchView::SoFar soFar = view.Snapshot();
  ASSERT_EQ(soFar.datasets.size(), 1u);
  EXPECT_EQ(soFar.datasets[0].REC, 2);
  std::vector<int> held;
  for (const TDatasetInHand& h : soFar.inHand) held.push_back(h.Entry.REC);
  // Indexes 2 and 3 remain, with RECs 3 and 4, listed in index order.
  EXPECT_EQ(held, (std::vector<int>{3, 4}));
  // Clearing the text area starts a new run, which drops every entry still in hand.
  view.Memo1Cleared();
  EXPECT_TRUE(view.Snapshot().inHand.empty()) << "a new run holds nothing";
}

TEST(BatchView, AnEntryInHandIsNamedWithWhatWasWrittenIntoIt) {
  const struct {
    TCheckStage stage;
    bool read, done;
    const char* why;
  } cases[] = {
      {TCheckStage::Connection, false, false,
       "stopped while being checked; nothing was written into it"},
      {TCheckStage::AccountingInformation, false, false,
       "stopped while being checked; its missing default settings rows (ACCREG) may have been "
       "written"},
      {TCheckStage::AccountingInformation, true, true,
       "stopped before its result was handed on; its missing default settings rows (ACCREG) "
       "were written"},
      {TCheckStage::OpeningBalances, true, false,
       "stopped while being checked; its missing default settings rows (ACCREG) were written"},
  };
  std::vector<TDatasetInHand> all;
  // StoppedInHand turns each held entry into an Unchecked visit failed at its stage. At Connection
  // nothing was written. At AccountingInformation before the read, the ACCREG rows "may have been"
  // written, and once InformationRead is set they "were written". Done changes the start of the
  // text to "stopped before its result was handed on".
  for (const auto& c : cases) {
    // The index is the number of entries so far and the REC one more, so the first case is "[  1]
    // 会社1".
    TDatasetInHand h = Held(all.size(), static_cast<int>(all.size()) + 1, c.stage);
    h.InformationRead = c.read;
    h.Done = c.done;
    const TDatasetVisit v = StoppedInHand(h);
    EXPECT_EQ(v.State, TDatasetState::Unchecked);
    EXPECT_EQ(v.FailedAt, c.stage);
    EXPECT_EQ(v.Why, c.why);
    EXPECT_EQ(v.Name, h.Entry.Name);
    all.push_back(h);
  }
  // The line counts all four entries and names them in order with the reason in parentheses. An
  // empty list gives an empty line.
  const std::string line = StoppedInHandLine(all).english;
  EXPECT_EQ(line.rfind("4 datasets were in hand when the run ended: [  1] 会社1 (stopped while", 0),
            0u)
      << line;
  EXPECT_EQ(StoppedInHandLine({}).english, "");
}

// The batch text names a listed account's department, but not the whole company's.
TEST(BatchLineTest, OnlyADepartmentOfItsOwnIsNamed) {
  // The line goes in through Sjis while the expectations are plain UTF-8 literals, so BatchLine's
  // result is compared as UTF-8. A department that is empty, all spaces or "000" adds nothing. Any
  // other department is added in full-width parentheses, with CR and LF each turned into a space
  // ("A\r\nB" becomes "A  B").
  const std::string line = platform::Sjis("     [721] 地代家賃");
  const struct {
    const char* department;
    const char* shown;
  } cases[] = {{"", "     [721] 地代家賃"},
               {"000", "     [721] 地代家賃"},
               {"   ", "     [721] 地代家賃"},
               {"010", "     [721] 地代家賃（部門 010）"},
               {"A\r\nB", "     [721] 地代家賃（部門 A  B）"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.department);
    EXPECT_EQ(BatchLine(line, c.department), c.shown);
  }
}
