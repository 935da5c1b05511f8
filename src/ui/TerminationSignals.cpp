#include "ui/TerminationSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace ui {
namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  char one = 1;
  [[maybe_unused]] ssize_t n = write(signalPipe[0], &one, 1);
}

}  // namespace

void InstallTerminationSignals(std::function<void()> onSignal) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier =
      new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal] {
    char buffer[16];
    [[maybe_unused]] ssize_t n = read(signalPipe[1], buffer, sizeof buffer);
    onSignal();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace ui
