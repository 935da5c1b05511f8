// Items worked on several threads are handed on, with their boxes, in item order on the
// calling thread, as one thread doing them one after another would.
#include "platform/OrderedWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Dialogs.h"
#include "support/ScriptedDialogs.h"

namespace {

// Later items finish first: each waits less than the one before it.
void Stagger(size_t item, size_t count) {
  std::this_thread::sleep_for(std::chrono::microseconds(200 * (count - item)));
}

}  // namespace

TEST(OrderedWorkers, ResultsAndBoxesComeInItemOrderOnTheCallingThread) {
  for (int workers : {1, 2, 4, 9}) {
    SCOPED_TRACE(workers);
    testsupport::ScopedScriptedDialogs dialogs;
    const size_t count = 24;
    std::vector<int> results(count, -1), delivered;
    std::vector<std::thread::id> workedOn(count);
    std::atomic<size_t> ahead{0}, maxAhead{0};
    std::atomic<size_t> deliveredCount{0};
    std::vector<std::string> order;
    platform::RunInOrder(count, workers, 3,
                         {.before =
                              [&](size_t item) {
                                order.push_back("before " + std::to_string(item));
                                return true;
                              },
                          .work =
                              [&](int, size_t item) {
                                const size_t a = ++ahead;
                                size_t m = maxAhead;
                                while (a > m && !maxAhead.compare_exchange_weak(m, a)) {
                                }
                                workedOn[item] = std::this_thread::get_id();
                                Stagger(item, count);
                                platform::ShowErrorBox("box " + std::to_string(item));
                                if (item % 2 == 0)
                                  platform::ShowInformation("second box " + std::to_string(item));
                                results[item] = static_cast<int>(item * item);
                              },
                          .after =
                              [&](size_t item) {
                                order.push_back("after " + std::to_string(item) + " " +
                                                std::to_string(dialogs.shown.size()));
                                --ahead;
                                delivered.push_back(results[item]);
                                // Every box of this item, and none of a later one, has been shown.
                                const size_t boxes = item + 1 + item / 2 + 1;
                                EXPECT_EQ(dialogs.shown.size(), boxes) << "item " << item;
                                ++deliveredCount;
                                return true;
                              }});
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
      EXPECT_LE(maxAhead.load(), std::max<size_t>(3, static_cast<size_t>(workers)) + 1);
    }
  }
}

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
                                }});
      ADD_FAILURE() << "no failure came through";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "item 5");
    }
    EXPECT_EQ(delivered, (std::vector<size_t>{0, 1, 2, 3, 4}));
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
                              }});
    EXPECT_EQ(delivered, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(dialogs.shown.size(), 4u) << "no box of a dropped item is shown";
    // Only the items in the window ahead of the last delivery were worked on.
    EXPECT_LE(worked.load(), 4u + std::max<size_t>(2, static_cast<size_t>(workers)));
  }
}

TEST(OrderedWorkers, AWorkerAsksNothing) {
  testsupport::ScopedScriptedDialogs dialogs;
  EXPECT_THROW(
      platform::RunInOrder(
          2, 2, 2,
          {.before = nullptr,
           .work = [&](int, size_t) { platform::CurrentDialogs().Question("?", "?", true); },
           .after = [](size_t) { return true; }}),
      std::logic_error);
  EXPECT_TRUE(dialogs.shown.empty());
}
