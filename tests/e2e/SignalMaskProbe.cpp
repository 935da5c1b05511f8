// Preloaded into balance-check: its constructor runs before the program's own libraries' and
// writes whether the termination signals are blocked by then to $SIGNAL_MASK_PROBE.
#include <signal.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void ProbeTheSignalMask() {
  const char* file = std::getenv("SIGNAL_MASK_PROBE");
  if (!file) return;
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  const bool blocked =
      sigismember(&mask, SIGTERM) && sigismember(&mask, SIGINT) && sigismember(&mask, SIGHUP);
  if (FILE* out = std::fopen(file, "w")) {
    std::fputs(blocked ? "blocked" : "open", out);
    std::fclose(out);
  }
}

}  // namespace
