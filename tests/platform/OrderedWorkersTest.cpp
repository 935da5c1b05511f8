// Items worked on several threads are handed on, with their boxes, in item order on the
// calling thread, as one thread doing them one after another would.
#include "platform/OrderedWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Dialogs.h"
#include "support/ScriptedDialogs.h"

namespace {

// Later items finish first: each waits less than the one before it.
void Stagger(size_t item, size_t count) {
  // Item 0 of 24 sleeps 200 × 24 = 4800 µs and item 23 only 200 µs, so with several workers later
  // items are done first and the hand-off order is really put to the test. The item always stays
  // below count, so the factor never wraps.
  std::this_thread::sleep_for(std::chrono::microseconds(200 * (count - item)));
}

}  // namespace

// RunInOrder takes the item count, the number of workers and a window (3 here), then the
// callbacks. The test checks that after sees every item, its result and its boxes strictly in item
// order, whatever the worker count.
TEST(OrderedWorkers, ResultsAndBoxesComeInItemOrderOnTheCallingThread) {
  // Nine workers exceed the window of 3, which is why the bound below takes the larger of window
  // and workers.
  for (int workers : {1, 2, 4, 9}) {
    SCOPED_TRACE(workers);
    testsupport::ScopedScriptedDialogs dialogs;
    const size_t count = 24;
    // Results start at -1, so an item handed on before its work had written it would show -1
    // instead of item * item.
    std::vector<int> results(count, -1), delivered;
    std::vector<std::thread::id> workedOn(count);
    // ahead counts items from the start of their work until their after call; maxAhead keeps the
    // highest value it reached.
    std::atomic<size_t> ahead{0}, maxAhead{0};
    std::atomic<size_t> deliveredCount{0};
    std::vector<std::string> order;
    platform::RunInOrder(count, workers, 3,
                         {.before =
                              [&](size_t item) {
                                // before and after both append to order without a lock, which
                                // relies on the caller running them on its own thread.
                                order.push_back("before " + std::to_string(item));
                                return true;
                              },
                          .work =
                              [&](int, size_t item) {
                                // Raises maxAhead to a if a is larger. A failed
                                // compare_exchange_weak reloads m, and the loop ends once a is
                                // stored or another thread has stored something at least as large.
                                const size_t a = ++ahead;
                                size_t m = maxAhead;
                                while (a > m && !maxAhead.compare_exchange_weak(m, a)) {
                                }
                                workedOn[item] = std::this_thread::get_id();
                                Stagger(item, count);
                                // Boxes are shown from the worker, yet the checks in after expect
                                // each one to appear only once its item is handed on.
                                platform::ShowErrorBox("box " + std::to_string(item));
                                if (item % 2 == 0)
                                  platform::ShowInformation("second box " + std::to_string(item));
                                results[item] = static_cast<int>(item * item);
                              },
                          .after =
                              [&](size_t item) {
                                order.push_back("after " + std::to_string(item) + " " +
                                                std::to_string(dialogs.shown.size()));
                                // The item leaves the count of those ahead only when it is handed
                                // on.
                                --ahead;
                                delivered.push_back(results[item]);
                                // Every box of this item, and none of a later one, has been shown.
                                const size_t boxes = item + 1 + item / 2 + 1;
                                EXPECT_EQ(dialogs.shown.size(), boxes) << "item " << item;
                                ++deliveredCount;
                                return true;
                              },
                          .stopping = nullptr,
                          .waiting = nullptr,
                          .keys = {}});
    ASSERT_EQ(delivered.size(), count);
    std::vector<std::string> texts;
    for (const auto& shown : dialogs.shown) texts.push_back(shown.text);
    std::vector<std::string> expected;
    for (size_t i = 0; i < count; ++i) {
      expected.push_back("box " + std::to_string(i));
      if (i % 2 == 0) expected.push_back("second box " + std::to_string(i));
      EXPECT_EQ(delivered[i], static_cast<int>(i * i));
    }
    EXPECT_EQ(texts, expected);
    std::vector<std::string> expectedOrder;
    // boxes counts up as after should see it: 2 after item 0, 3 after item 1 and 5 after item 2.
    // Each "before i" must be followed straight by "after i".
    for (size_t i = 0, boxes = 0; i < count; ++i) {
      boxes += i % 2 == 0 ? 2 : 1;
      expectedOrder.push_back("before " + std::to_string(i));
      expectedOrder.push_back("after " + std::to_string(i) + " " + std::to_string(boxes));
    }
    EXPECT_EQ(order, expectedOrder);
    if (workers == 1) {
      EXPECT_EQ(workedOn[0], std::this_thread::get_id()) << "one worker works on the caller";
    } else {
      EXPECT_NE(workedOn[0], std::this_thread::get_id());
      // The bound is max(window, workers) + 1: 4 for 2 workers, 5 for 4 and 10 for 9.
      EXPECT_LE(maxAhead.load(), std::max<size_t>(3, static_cast<size_t>(workers)) + 1);
    }
  }
}

// Items 5 and 7 throw. Item 7 sleeps less and may fail first in time, yet the caller gets item 5's
// failure, the earliest in item order, after items 0 to 4 are handed on and box 5 is shown.
TEST(OrderedWorkers, AFailureIsRethrownInItsTurnAfterItsBoxes) {
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    testsupport::ScopedScriptedDialogs dialogs;
    std::vector<size_t> delivered;
    try {
      platform::RunInOrder(10, workers, 4,
                           {.before = nullptr,
                            .work =
                                [&](int, size_t item) {
                                  Stagger(item, 10);
                                  platform::ShowErrorBox("box " + std::to_string(item));
                                  if (item == 5 || item == 7)
                                    throw std::runtime_error("item " + std::to_string(item));
                                },
                            .after =
                                [&](size_t item) {
                                  delivered.push_back(item);
                                  return true;
                                },
                            .stopping = nullptr,
                            .waiting = nullptr,
                            .keys = {}});
      ADD_FAILURE() << "no failure came through";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "item 5");
    }
    EXPECT_EQ(delivered, (std::vector<size_t>{0, 1, 2, 3, 4}));
    // Six boxes, one for each of items 0 to 5, and none from later items even if their work ran.
    ASSERT_EQ(dialogs.shown.size(), 6u);
    EXPECT_EQ(dialogs.shown.back().text, "box 5");
  }
}

TEST(OrderedWorkers, StoppingDropsTheItemsNotYetDelivered) {
  for (int workers : {1, 2, 4}) {
    SCOPED_TRACE(workers);
    testsupport::ScopedScriptedDialogs dialogs;
    std::atomic<size_t> worked{0};
    std::vector<size_t> delivered;
    // after returns false for item 3, the first item not below 3, which ends the run once that
    // item is handed on.
    platform::RunInOrder(100, workers, 2,
                         {.before = nullptr,
                          .work =
                              [&](int, size_t item) {
                                ++worked;
                                platform::ShowErrorBox("box " + std::to_string(item));
                              },
                          .after =
                              [&](size_t item) {
                                delivered.push_back(item);
                                return item < 3;
                              },
                          .stopping = nullptr,
                          .waiting = nullptr,
                          .keys = {}});
    EXPECT_EQ(delivered, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(dialogs.shown.size(), 4u) << "no box of a dropped item is shown";
    // Only the items in the window ahead of the last delivery were worked on.
    EXPECT_LE(worked.load(), 4u + std::max<size_t>(2, static_cast<size_t>(workers)));
  }
}

TEST(OrderedWorkers, AWorkerAsksNothing) {
  testsupport::ScopedScriptedDialogs dialogs;
  // A worker that asks a question fails with logic_error, and the failure reaches the caller like
  // any other.
  EXPECT_THROW(
      platform::RunInOrder(
          2, 2, 2,
          {.before = nullptr,
           .work = [&](int, size_t) { platform::CurrentDialogs().Question("?", "?", true); },
           .after = [](size_t) { return true; },
           .stopping = nullptr,
           .waiting = nullptr,
           .keys = {}}),
      std::logic_error);
  EXPECT_TRUE(dialogs.shown.empty());
}

// Items of one key are never in work at once and are worked in item order; items of other keys
// go on beside them.
TEST(OrderedWorkers, ItemsOfOneKeyAreWorkedOneAfterAnother) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
  };
  // An empty key marks an item that is bound by no key; the three cases run from full
  // serialisation to none.
  const std::vector<Case> cases = {
      {"one key for all", std::vector<std::string>(16, "a")},
      {"two keys and free items",
       {"a", "b", "", "a", "a", "b", "", "", "a", "b", "b", "a", "", "a", "b", "a"}},
      {"a key per item", {"a", "b", "c", "d", "e", "f", "g", "h"}},
  };
  for (const Case& c : cases) {
    for (int workers : {2, 4, 16}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers");
      const size_t count = c.keys.size();
      std::mutex mutex;
      std::map<std::string, int> inWork;
      std::map<std::string, std::vector<size_t>> started;
      int overlaps = 0, mostAtOnce = 0, atOnce = 0;
      std::vector<size_t> delivered;
      platform::RunInOrder(count, workers, 8,
                           {.before = nullptr,
                            .work =
                                [&](int, size_t item) {
                                  const std::string& key = c.keys[item];
                                  {
                                    std::lock_guard<std::mutex> lock(mutex);
                                    // The post-increment sees a count above 0 only when another
                                    // item of the same key is already in work, and that counts as
                                    // an overlap.
                                    if (!key.empty() && inWork[key]++ > 0) ++overlaps;
                                    if (!key.empty()) started[key].push_back(item);
                                    mostAtOnce = std::max(mostAtOnce, ++atOnce);
                                  }
                                  // 3 ms in work gives overlapping items time to meet.
                                  std::this_thread::sleep_for(std::chrono::milliseconds(3));
                                  std::lock_guard<std::mutex> lock(mutex);
                                  if (!key.empty()) --inWork[key];
                                  --atOnce;
                                },
                            .after =
                                [&](size_t item) {
                                  delivered.push_back(item);
                                  return true;
                                },
                            .stopping = nullptr,
                            .waiting = nullptr,
                            .keys = c.keys});
      EXPECT_EQ(overlaps, 0);
      ASSERT_EQ(delivered.size(), count);
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(delivered[i], i);
      for (const auto& [key, items] : started) {
        // Items of one key must start in item order, so each key's list of starts must be sorted.
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end())) << "key " << key;
      }
      // Work goes on in parallel wherever the keys allow it.
      if (std::all_of(c.keys.begin(), c.keys.end(),
                      [&](const std::string& k) { return k == c.keys.front(); })) {
        // Only the case with one key for all items must never have two in work at once.
        EXPECT_EQ(mostAtOnce, 1);
      } else {
        // Every other case has an item of another key, or a free one, that can run beside it.
        EXPECT_GT(mostAtOnce, 1);
      }
    }
  }
}

// A stop hands on, with its boxes, every item a worker had taken up, and no worker takes up an
// item once stopping() says so.
TEST(OrderedWorkers, AStopHandsOnEveryItemTakenUp) {
  using Clock = std::chrono::steady_clock;
  // stopAt 0 stops during the first item and stopAt 9 midway. The window of 6 × workers items
  // would let free workers keep taking up items if the stop did not hold them back.
  for (int workers : {2, 4}) {
    for (size_t stopAt : {size_t{0}, size_t{9}}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, stop in item " + std::to_string(stopAt));
      testsupport::ScopedScriptedDialogs dialogs;
      std::atomic<bool> stop{false};
      std::mutex mutex;
      Clock::time_point stoppedAt;
      std::vector<size_t> worked, delivered, lateStarts;
      // A window wider than the workers: the free workers would go on taking up items.
      platform::RunInOrder(
          60, workers, 6 * static_cast<size_t>(workers),
          {.before = [&](size_t) { return !stop.load(); },
           .work =
               [&](int, size_t item) {
                 {
                   std::lock_guard<std::mutex> lock(mutex);
                   worked.push_back(item);
                   // A take decided before the stop starts at once, never 10 ms
                   // later.
                   if (stop && Clock::now() - stoppedAt > std::chrono::milliseconds(10)) {
                     lateStarts.push_back(item);
                   }
                 }
                 if (item == stopAt) {
                   // The stop comes while this item is in work, as a signal does.
                   std::this_thread::sleep_for(std::chrono::milliseconds(5));
                   {
                     std::lock_guard<std::mutex> lock(mutex);
                     // stoppedAt is written under the same lock as stop is set, so a worker that
                     // sees stop true under the lock also sees its time.
                     stoppedAt = Clock::now();
                     stop = true;
                   }
                   // The stopping item stays in work 60 ms, well past the 10 ms limit, so any item
                   // taken up meanwhile would show as a late start.
                   std::this_thread::sleep_for(std::chrono::milliseconds(60));
                 } else {
                   std::this_thread::sleep_for(std::chrono::milliseconds(4));
                 }
                 platform::ShowErrorBox("box " + std::to_string(item));
               },
           .after =
               [&](size_t item) {
                 delivered.push_back(item);
                 EXPECT_EQ(dialogs.shown.back().text, "box " + std::to_string(item));
                 return true;
               },
           .stopping = [&] { return stop.load(); },
           .waiting = nullptr,
           .keys = {}});
      // Workers record items in the order they start them, so the list is sorted before it is
      // compared with the in-order deliveries.
      std::sort(worked.begin(), worked.end());
      EXPECT_EQ(delivered, worked) << "every item worked on is handed on, in item order";
      EXPECT_EQ(dialogs.shown.size(), worked.size()) << "with its boxes";
      EXPECT_TRUE(lateStarts.empty()) << "no item is taken up after the stop";
      // At least stopAt + 1 items are handed on, item stopAt among them, and fewer than all 60, so
      // the stop cut the run short.
      EXPECT_GT(delivered.size(), stopAt);
      EXPECT_LT(delivered.size(), 60u);
    }
  }
}

// A stop while an item waits for an earlier one of its key: the items taken up are handed on
// in item order, with gaps where an item was never taken up.
TEST(OrderedWorkers, AStopLeavesOutWhatWasNeverTakenUp) {
  testsupport::ScopedScriptedDialogs dialogs;
  std::atomic<bool> stop{false};
  // Item 0 holds key "a" while items 1 ("a") waits and 2 and 3 (free) are taken up.
  const std::vector<std::string> keys = {"a", "a", "", "", "b", "b", "c", "c"};
  std::vector<size_t> delivered;
  std::atomic<int> freeDone{0};
  platform::RunInOrder(keys.size(), 3, 4,
                       {.before = [&](size_t) { return !stop.load(); },
                        .work =
                            [&](int, size_t item) {
                              // Item 0 keeps key a until both free items are done and then stops,
                              // so item 1 is never taken up.
                              if (item == 0) {
                                while (freeDone < 2) std::this_thread::yield();
                                stop = true;
                              }
                              if (item == 2 || item == 3) ++freeDone;
                              platform::ShowErrorBox("box " + std::to_string(item));
                            },
                        .after =
                            [&](size_t item) {
                              delivered.push_back(item);
                              return true;
                            },
                        .stopping = [&] { return stop.load(); },
                        .waiting = nullptr,
                        .keys = keys});
  // Item 1 is a gap, and nothing from item 4 on is taken up.
  EXPECT_EQ(delivered, (std::vector<size_t>{0, 2, 3}));
  ASSERT_EQ(dialogs.shown.size(), 3u);
  // The second box is item 2's because item 1 showed none.
  EXPECT_EQ(dialogs.shown[1].text, "box 2");
}

// While the calling thread waits for a long item it calls waiting() now and then, on its own
// thread and with the workers going on; with one worker nothing waits, so nothing is called.
TEST(OrderedWorkers, ALongItemLetsTheCallingThreadAnswerMeanwhile) {
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    const std::thread::id caller = std::this_thread::get_id();
    int waited = 0;
    bool elsewhere = false;
    std::vector<size_t> delivered;
    platform::RunInOrder(4, workers, 4,
                         {.before = nullptr,
                          .work =
                              [&](int, size_t item) {
                                // Item 1 stays in work for ten periods of kWaitingEvery; the test
                                // asks for at least 5 calls, which leaves room for slow
                                // scheduling.
                                if (item == 1)
                                  std::this_thread::sleep_for(10 * platform::kWaitingEvery);
                              },
                          .after =
                              [&](size_t item) {
                                delivered.push_back(item);
                                return true;
                              },
                          .stopping = nullptr,
                          .waiting =
                              [&] {
                                ++waited;
                                // Set as soon as any call comes from a thread other than the
                                // caller, and never cleared.
                                elsewhere = elsewhere || std::this_thread::get_id() != caller;
                              },
                          .keys = {}});
    EXPECT_EQ(delivered, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_FALSE(elsewhere);
    if (workers == 1) {
      // With one worker the caller does the work itself, so it never waits.
      EXPECT_EQ(waited, 0);
    } else {
      EXPECT_GE(waited, 5) << "about every " << platform::kWaitingEvery.count() << " ms";
    }
  }
}
