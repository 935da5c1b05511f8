#include "platform/OrderedWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Deferral.h"

namespace platform {
namespace {

struct Item {
  bool done = false;
  Deferral effects;
  std::exception_ptr error;
};

class Run {
 public:
  Run(size_t count, size_t window, const std::function<void(int, size_t)>& work)
      : items_(count), window_(window), work_(work) {}

  void Work(int worker) {
    for (;;) {
      size_t item = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return stop_ || next_ >= items_.size() || InWindow(next_); });
        if (stop_ || next_ >= items_.size()) return;
        item = next_++;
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
      ready_.notify_all();
    }
  }

  void WaitFor(size_t item) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return items_[item].done; });
  }

  // Replays the item's effects and rethrows its failure.
  void Collect(size_t item) {
    Item& slot = items_[item];
    slot.effects.Replay();
    if (slot.error) std::rethrow_exception(slot.error);
  }

  void Delivered(size_t item) {
    std::lock_guard<std::mutex> lock(mutex_);
    delivered_ = item + 1;
    ready_.notify_all();
  }

  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    ready_.notify_all();
  }

 private:
  bool InWindow(size_t item) const { return item < delivered_ + window_; }

  std::vector<Item> items_;
  const size_t window_;
  const std::function<void(int, size_t)>& work_;
  std::mutex mutex_;
  std::condition_variable ready_;
  size_t next_ = 0, delivered_ = 0;
  bool stop_ = false;
};

// Stops the run and joins its threads however the calling thread leaves.
class Threads {
 public:
  explicit Threads(Run& run) : run_(run) {}
  ~Threads() {
    run_.Stop();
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
  Run run(count, std::max(window, static_cast<size_t>(workers)), w.work);
  Threads threads(run);
  threads.Start(workers);
  for (size_t item = 0; item < count; ++item) {
    if (!before(item)) return;
    run.WaitFor(item);
    run.Collect(item);
    if (!w.after(item)) return;
    run.Delivered(item);
  }
}

}  // namespace platform
