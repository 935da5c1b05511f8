// Runs a program as a whole process, as a user would, and measures it: wall time, exit
// status and, when asked, the peak resident memory of its own image.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace bench {

struct ChildRun {
  double seconds = -1;  // -1 when the program could not be started
  int status = -1;      // waitpid status
  long peakKiB = 0;     // VmHWM, only when watched
};

// The high-water mark of the resident set of a running process (VmHWM, KiB). It belongs to
// the process image, so unlike the rusage of a spawned child it owes nothing to this one.
inline long HighWaterKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// ARGS[0] is looked up on PATH; its output goes to /dev/null. ENV entries ("NAME=value")
// replace those of this process. Watching memory polls /proc, so leave it off for timings.
inline ChildRun RunChild(const std::vector<std::string>& args, bool watchMemory = false,
                         const std::vector<std::string>& env = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const bool replaced = std::any_of(env.begin(), env.end(), [&entry](const std::string& n) {
      return entry.compare(0, n.find('=') + 1, n, 0, n.find('=') + 1) == 0;
    });
    if (!replaced) envp.push_back(*e);
  }
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  if (watchMemory) {
    while (waitpid(pid, &run.status, WNOHANG) == 0) {
      run.peakKiB = std::max(run.peakKiB, HighWaterKiB(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  } else {
    waitpid(pid, &run.status, 0);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return run;
}

}  // namespace bench
