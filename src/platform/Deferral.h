// Side effects a worker thread leaves to the thread that owns the windows and the logs:
// while a Deferral is installed on a thread, message boxes and log lines are recorded in it,
// and the owning thread replays them later, in the order the work would have shown and
// written them had it run there one piece after another.
#pragma once

#include <functional>
#include <vector>

namespace platform {

class Deferral {
 public:
  void Add(std::function<void()> effect);
  // Performs the recorded effects in the order they were recorded, and forgets them.
  void Replay();
  bool Empty() const { return effects_.empty(); }

 private:
  std::vector<std::function<void()>> effects_;
};

// The deferral installed on the calling thread, nullptr when effects happen at once.
Deferral* ThreadDeferral();

// Installs a deferral on the calling thread for the scope's lifetime.
class DeferralScope {
 public:
  explicit DeferralScope(Deferral& deferral);
  ~DeferralScope();
  DeferralScope(const DeferralScope&) = delete;
  DeferralScope& operator=(const DeferralScope&) = delete;

 private:
  Deferral* previous_;
};

}  // namespace platform
