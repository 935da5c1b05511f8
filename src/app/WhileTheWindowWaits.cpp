/*
 * Runs the given work on a worker thread while this thread keeps pumping window messages every 15
 * ms. If the work is still running after 300 ms, slow is called once. Effects the work defers are
 * replayed here after the join, and an exception from the work is rethrown here after that replay.
 */
#include "app/WhileTheWindowWaits.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/Deferral.h"

namespace app {

void WhileTheWindowWaits(platform::AppControl& app, const std::function<void()>& work,
                         const std::function<void()>& slow) {
  using Clock = std::chrono::steady_clock;
  // Long enough that a local file or a near server never makes the status line flicker.
  constexpr auto kMoment = std::chrono::milliseconds(300);
  platform::Deferral effects;
  std::exception_ptr failure;
  std::atomic<bool> done{false};
  // The lambda captures locals by reference. This is sound only because join runs before the
  // function returns.
  std::thread worker([&] {
    {
      // The scope closes before done is set, so every deferred effect is recorded before the loop
      // can exit and Replay runs.
      platform::DeferralScope deferred(effects);
      try {
        work();
      } catch (...) {
        // The exception is stored rather than escaping the thread, since an uncaught exception
        // there would end the process.
        failure = std::current_exception();
      }
    }
    done = true;
  });
  const Clock::time_point start = Clock::now();
  bool told = false;
  while (!done) {
    app.ProcessMessages();
    if (!told && Clock::now() - start >= kMoment) {
      told = true;
      if (slow) slow();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  worker.join();
  // Replay comes before the rethrow, so boxes and log lines the work produced before failing are
  // still shown.
  effects.Replay();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace app
