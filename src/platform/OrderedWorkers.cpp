#include "platform/OrderedWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Deferral.h"

namespace platform {
namespace {

struct Item {
  bool taken = false;
  bool done = false;
  int key = -1;  // index into the run's busy keys; -1: waits for no other item
  Deferral effects;
  std::exception_ptr error;
};

class Run {
 public:
  Run(size_t count, size_t window, const OrderedWork& work)
      : items_(count),
        window_(window),
        work_(work.work),
        stopping_(work.stopping),
        waiting_(work.waiting) {
    if (work.keys.empty()) return;
    std::map<std::string, int> ids;
    for (size_t i = 0; i < count && i < work.keys.size(); ++i) {
      if (work.keys[i].empty()) continue;
      items_[i].key = ids.emplace(work.keys[i], static_cast<int>(ids.size())).first->second;
    }
    busy_.assign(ids.size(), false);
  }

  void Work(int worker) {
    for (;;) {
      size_t item = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        bool found = false;
        ready_.wait(lock, [&] {
          if (ended_ || firstUntaken_ >= items_.size()) return true;
          found = Next(item);
          return found;
        });
        if (!found) return;
        Take(item);
      }
      Item& slot = items_[item];
      {
        DeferralScope scope(slot.effects);
        try {
          work_(worker, item);
        } catch (...) {
          slot.error = std::current_exception();
        }
      }
      std::lock_guard<std::mutex> lock(mutex_);
      slot.done = true;
      if (slot.key >= 0) busy_[static_cast<size_t>(slot.key)] = false;
      ready_.notify_all();
    }
  }

  // before() let the item through: every item ahead of it has been handed on, so the window
  // moves on, and the item is taken up whatever stopping() says.
  void Admit(size_t item) {
    std::lock_guard<std::mutex> lock(mutex_);
    admitted_ = item + 1;
    windowStart_ = item;
    ready_.notify_all();
  }

  void WaitFor(size_t item) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!waiting_) {
      ready_.wait(lock, [&] { return items_[item].done; });
      return;
    }
    while (!ready_.wait_for(lock, kWaitingEvery, [&] { return items_[item].done; })) {
      // Without the lock: what waiting() does may take its time, and workers go on meanwhile.
      lock.unlock();
      waiting_();
      lock.lock();
    }
  }

  // Replays the item's effects and rethrows its failure.
  void Collect(size_t item) {
    Item& slot = items_[item];
    slot.effects.Replay();
    if (slot.error) std::rethrow_exception(slot.error);
  }

  // Ends the taking up of items; the items from `from` on that were taken up already.
  std::vector<size_t> End(size_t from) {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    ready_.notify_all();
    std::vector<size_t> taken;
    for (size_t i = from; i < items_.size(); ++i) {
      if (items_[i].taken) taken.push_back(i);
    }
    return taken;
  }

 private:
  // The first item a worker may take up now, in item order.
  bool Next(size_t& item) {
    const size_t end = std::min(items_.size(), windowStart_ + window_);
    for (size_t i = firstUntaken_; i < end; ++i) {
      if (items_[i].taken) continue;
      if (i >= admitted_ && stopping_ && stopping_()) return false;
      const int key = items_[i].key;
      // An item whose key is busy waits, and so do the later ones of its key.
      if (key >= 0 && busy_[static_cast<size_t>(key)]) continue;
      item = i;
      return true;
    }
    return false;
  }

  void Take(size_t item) {
    Item& slot = items_[item];
    slot.taken = true;
    if (slot.key >= 0) busy_[static_cast<size_t>(slot.key)] = true;
    while (firstUntaken_ < items_.size() && items_[firstUntaken_].taken) ++firstUntaken_;
  }

  std::vector<Item> items_;
  std::vector<bool> busy_;  // per key: an item of it is in work
  const size_t window_;
  const std::function<void(int, size_t)>& work_;
  const std::function<bool()>& stopping_;
  const std::function<void()>& waiting_;
  std::mutex mutex_;
  std::condition_variable ready_;
  size_t firstUntaken_ = 0, windowStart_ = 0, admitted_ = 0;
  bool ended_ = false;
};

// Ends the run and joins its threads however the calling thread leaves.
class Threads {
 public:
  explicit Threads(Run& run) : run_(run) {}
  ~Threads() {
    run_.End(0);
    for (std::thread& t : threads_) t.join();
  }
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;
  void Start(int workers) {
    for (int w = 0; w < workers; ++w) threads_.emplace_back([this, w] { run_.Work(w); });
  }

 private:
  Run& run_;
  std::vector<std::thread> threads_;
};

}  // namespace

int CoreCount() {
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void RunInOrder(size_t count, int workers, size_t window, const OrderedWork& w) {
  const auto before = [&](size_t item) { return !w.before || w.before(item); };
  if (workers <= 1 || count <= 1) {
    for (size_t item = 0; item < count; ++item) {
      if (!before(item)) return;
      w.work(0, item);
      if (!w.after(item)) return;
    }
    return;
  }
  workers = static_cast<int>(std::min<size_t>(static_cast<size_t>(workers), count));
  Run run(count, std::max(window, static_cast<size_t>(workers)), w);
  Threads threads(run);
  threads.Start(workers);
  for (size_t item = 0; item < count; ++item) {
    if (!before(item)) {
      // What the workers took up is finished and shown, never dropped in silence.
      for (size_t taken : run.End(item)) {
        run.WaitFor(taken);
        run.Collect(taken);
        if (!w.after(taken)) return;
      }
      return;
    }
    run.Admit(item);
    run.WaitFor(item);
    run.Collect(item);
    if (!w.after(item)) return;
  }
}

}  // namespace platform
