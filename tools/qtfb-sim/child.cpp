/*
 * Finds, starts, watches and ends the one process the simulator runs. start records the pid, and
 * ended is the polling step on which wait and stop are built. The first call that reaps the
 * process fills in status, and signal if one killed it; from then on ended, stop and howEnded
 * answer from those fields.
 */
#include "tools/qtfb-sim/child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace vantrel::tools {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::optional<std::string> findVantrel() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = self.parent_path() / "vantrel";
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  if (::access(VANTREL_BUILT_BINARY, X_OK) == 0) return std::string(VANTREL_BUILT_BINARY);
  return std::nullopt;
}

bool child::start(const std::string& bin, ui::dims panel) {
  // Always the panel the simulator shows: detection on a desktop would mean nothing.
  std::vector<std::string> args{bin, "-screen",
                                std::to_string(panel.width) + "x" + std::to_string(panel.height)};
  // posix_spawn wants a null-terminated array of mutable pointers. They point into the strings of
  // args, which must stay unchanged until the call returns.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Its own process group: Ctrl-C stops the simulator, which then ends the
  // session properly, instead of killing vantrel mid-frame.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 stands for a new group whose id is the child's own pid.
  posix_spawnattr_setpgroup(&attr, 0);
  int rc = ::posix_spawn(&pid, bin.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawn returns the error number itself, so strerror gets rc and not errno.
  if (rc != 0) {
    std::fprintf(stderr, "vantrel-sim: cannot start %s: %s\n", bin.c_str(), std::strerror(rc));
    return false;
  }
  return true;
}

bool child::ended() {
  // A process can be reaped only once, and its pid may be reused afterwards, so a known status
  // ends the matter here.
  if (status) return true;
  int ws = 0;
  // With WNOHANG, waitpid returns 0 while the process still runs.
  if (::waitpid(pid, &ws, WNOHANG) != pid) return false;
  if (WIFSIGNALED(ws)) signal = WTERMSIG(ws);
  // The shell's convention: a process killed by SIGKILL, signal 9, gets status 137.
  status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return true;
}

bool child::wait(std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (!ended() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  // One more look, for a process that ended during the last sleep.
  return ended();
}

int child::stop(std::chrono::milliseconds patience) {
  if (!ended()) {
    ::kill(pid, SIGTERM);
    wait(patience);
  }
  if (!ended()) {
    std::fprintf(stderr, "vantrel-sim: vantrel did not end %.1f s after SIGTERM; killing it\n",
                 std::chrono::duration<double>(patience).count());
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait may block; it also reaps the process.
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    signal = SIGKILL;
    status = 128 + SIGKILL;
  }
  return *status;
}

std::string child::howEnded() const {
  if (!status) return "is still running";
  if (signal == 0) return "ended with status " + std::to_string(*status);
  const char* abbrev = ::sigabbrev_np(signal);
  const char* what = ::strsignal(signal);
  return "was killed by " +
         (abbrev ? "SIG" + std::string(abbrev) : "signal " + std::to_string(signal)) + " (" +
         (what ? what : "unknown signal") + ")";
}

}  // namespace vantrel::tools
