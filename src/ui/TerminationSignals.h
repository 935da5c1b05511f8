// SIGTERM, SIGINT and SIGHUP as a close request handled in the event loop, so a session
// logout or Ctrl+C ends the tool the way its Close button does; and a bound on how long
// that may take, since a database call that never returns keeps the event loop from it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ui {

// Call before any library starts and any thread exists (the program's preinit): the three
// signals stay blocked in every thread, so no system call of the database engine is ever
// interrupted by them, and one that comes early waits for the termination watch.
void BlockTerminationSignals();

// Watches for the three signals on a thread of its own, from construction (the application
// object must exist) to destruction.
class TerminationWatch {
 public:
  // onSignal runs on the event loop's thread. When the watch is still alive graceMs after
  // the signal, onStuck runs on the watch's thread and must end the process. onSignalAtOnce,
  // when given, runs on the watch's thread as the signal comes, before onSignal is queued:
  // for what must not wait for the event loop (raising a flag that worker threads read).
  TerminationWatch(std::function<void()> onSignal, std::function<void()> onStuck, int graceMs,
                   std::function<void()> onSignalAtOnce = nullptr);
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

 private:
  void Watch();

  std::function<void()> onSignal_, onStuck_, onSignalAtOnce_;
  int graceMs_;
  int signalFd_ = -1;
  int endFd_ = -1;  // written by the destructor to end the watch
  std::mutex mutex_;
  std::condition_variable ended_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace ui
