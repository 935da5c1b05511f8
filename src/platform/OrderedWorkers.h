// Work items done on several threads and handed on in their own order: the results, the
// message boxes and the log lines come out exactly as if the items had been done one after
// another on the calling thread.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Runs items 0..count-1. work(worker, item) runs on worker thread `worker` (0..workers-1)
// with the item's boxes and log lines deferred; deliver(item) runs on the calling thread in
// item order, after the item's deferred effects have been replayed there, and returns false
// to stop: items not yet delivered are dropped, with their effects. An exception from work is
// rethrown on the calling thread in its item's turn. At most `window` items (at least one per
// worker) are in work or waiting ahead of the next delivery, which bounds what the caller
// keeps per item. With one worker (or one item) everything runs on the calling thread, each
// item delivered as soon as it is done, its effects at once.
void RunInOrder(size_t count, int workers, size_t window,
                const std::function<void(int worker, size_t item)>& work,
                const std::function<bool(size_t item)>& deliver);

}  // namespace platform
