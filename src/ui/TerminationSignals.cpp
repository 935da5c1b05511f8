/*
 * Turns SIGTERM, SIGINT and SIGHUP into work for the event loop. BlockTerminationSignals blocks
 * them early. TerminationWatch then reads them from a signalfd on its own thread and queues
 * onSignal to the application's thread. After that it waits up to the grace period for its
 * destructor. The destructor uses a mutex-guarded flag and condition variable to end that wait,
 * and an eventfd to end the poll.
 */
#include "ui/TerminationSignals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <csignal>

namespace ui {
namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // A dropped ssh session or closed terminal: the run ends as at Close, its findings written.
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void BlockTerminationSignals() {
  sigset_t set = TerminationSet();
  // Only the calling thread's mask changes; threads created afterwards inherit it.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationWatch::TerminationWatch(std::function<void()> onSignal, std::function<void()> onStuck,
                                   int graceMs, std::function<void()> onSignalAtOnce)
    : onSignal_(std::move(onSignal)),
      onStuck_(std::move(onStuck)),
      onSignalAtOnce_(std::move(onSignalAtOnce)),
      graceMs_(graceMs) {
  sigset_t set = TerminationSet();
  signalFd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  endFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The thread starts only if both descriptors opened; otherwise nothing watches and the signals
  // simply stay blocked.
  if (signalFd_ >= 0 && endFd_ >= 0) thread_ = std::thread([this] { Watch(); });
}

TerminationWatch::~TerminationWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag is set under the mutex before notifying, so a wait that is already running cannot
    // miss it.
    ending_ = true;
  }
  ended_.notify_all();
  if (endFd_ >= 0) {
    const uint64_t one = 1;
    (void)!write(endFd_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (signalFd_ >= 0) close(signalFd_);
  if (endFd_ >= 0) close(endFd_);
}

void TerminationWatch::Watch() {
  // Sleeps until a signal or the watch's end; nothing wakes it meanwhile.
  for (;;) {
    pollfd p[2] = {{signalFd_, POLLIN, 0}, {endFd_, POLLIN, 0}};
    // A failed poll, for example one interrupted by a signal, is simply retried.
    if (poll(p, 2, -1) < 0) continue;
    // The end request wins over a signal that arrives at the same moment.
    if (p[1].revents & POLLIN) return;
    signalfd_siginfo info;
    bool signalled = false;
    // All pending signals are drained; the non-blocking read stops when none are left, and several
    // signals count as one.
    while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      signalled = true;
    }
    // If the wakeup brought no signal, the loop polls again.
    if (!signalled) continue;
    if (onSignalAtOnce_) onSignalAtOnce_();
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(app, onSignal_, Qt::QueuedConnection);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // If the destructor sets ending_ within graceMs, onStuck is not called; otherwise onStuck runs
    // after the wait.
    if (!ended_.wait_for(lock, std::chrono::milliseconds(graceMs_), [this] { return ending_; })) {
      lock.unlock();
      onStuck_();
    }
    // The watch handles one signal and then the thread ends, so later signals stay pending in the
    // signalfd.
    return;
  }
}

}  // namespace ui
