// Work items done on several threads and handed on in their own order: the results, the
// message boxes and the log lines come out exactly as if the items had been done one after
// another on the calling thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The cores of the machine, at least one: the number of workers when none is asked for.
int CoreCount();

// How often OrderedWork::waiting is called while the calling thread waits.
inline constexpr std::chrono::milliseconds kWaitingEvery{50};

struct OrderedWork {
  // On the calling thread, in item order, before the item's effects (while a worker may still
  // be at it); false stops. Optional.
  std::function<bool(size_t item)> before;
  // On worker thread `worker` (0..workers-1), with the item's boxes and log lines deferred.
  std::function<void(int worker, size_t item)> work;
  // On the calling thread, in item order, after the item's effects; false stops.
  std::function<bool(size_t item)> after;
  // Asked by a worker, on its thread, before it takes up an item ahead of the one `before`
  // let through last: true, and it takes up none. Optional; must be safe on any thread.
  std::function<bool()> stopping;
  // On the calling thread, about every kWaitingEvery while it waits for a worker's item, so
  // that a window goes on answering (painting, a close) during a long item. Optional.
  std::function<void()> waiting;
  // Items with the same non-empty key are worked one after another in item order, never two
  // at once (they touch one thing that must not be touched twice at a time). Empty: no item
  // waits for another; otherwise one key per item, an empty key for an item that waits for
  // none.
  std::vector<std::string> keys;
};

// Runs items 0..count-1: for each in turn, before(item), the item's deferred effects replayed
// on the calling thread, then after(item).
//
// When before() stops, no item is taken up any more, and those the workers had already taken
// up are finished and handed on (effects, then after) in item order before the run ends:
// whatever a worker did is shown. When after() stops, the items not yet handed on are dropped
// with their effects. An exception from work is rethrown on the calling thread in its item's
// turn, after its effects, and the items after it are dropped.
//
// At most `window` items (at least one per worker) are in work or waiting ahead of the next
// one handed on, which bounds what the caller keeps per item; the window moves on only once
// before() let the next item through. With one worker (or one item) everything runs on the
// calling thread: before, work, after, each effect at once.
void RunInOrder(size_t count, int workers, size_t window, const OrderedWork& work);

}  // namespace platform
