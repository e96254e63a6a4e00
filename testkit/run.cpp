/*
 * Runs a child process with its standard streams on pipes, decodes PNGs and looks up points in a
 * listing. A run builds the environment, spawns the child, then feeds and drains the pipes on
 * three threads while the caller polls for exit. The threads work at once because a full pipe
 * would otherwise block the child or the caller.
 */
#include "testkit/run.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace vantrel::testkit {

ran runTool(const std::vector<std::string>& argv, const std::string& input,
            const std::map<std::string, std::optional<std::string>>& env,
            std::chrono::seconds timeout) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string v(*e);
    // Names listed in env are dropped here, so a variable set below appears once and one without a
    // value stays out.
    if (!env.contains(v.substr(0, v.find('=')))) vars.push_back(v);
  }
  for (const auto& [k, v] : env)
    if (v) vars.push_back(k + "=" + *v);
  std::vector<char*> args, envp;
  for (auto& a : const_cast<std::vector<std::string>&>(argv)) args.push_back(a.data());
  // These pointers reach into the strings of vars, which must not grow from here on.
  for (auto& v : vars) envp.push_back(v.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);

  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the original descriptors out of the child; with a copy of in[1] it would never
  // see its input end.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  pid_t pid = -1;
  // Does not search PATH, and returns the error number itself.
  const int rc = ::posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ran r;
  if (rc != 0) {
    r.err = std::string("cannot start ") + args[0] + ": " + std::strerror(rc);
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return r;
  }
  std::thread writer([fd = in[1], &input] {
    ::signal(SIGPIPE, SIG_IGN);
    // A write may take only part of the input; it fails once the child has stopped reading.
    for (std::size_t at = 0; at < input.size();) {
      ssize_t n = ::write(fd, input.data() + at, input.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  auto drain = [](int fd, std::string& to) {
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
      to.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
  };
  std::thread o(drain, out[0], std::ref(r.out)), e(drain, err[0], std::ref(r.err));

  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int ws = 0;
    if (::waitpid(pid, &ws, WNOHANG) == pid) {
      // Death by signal 9 gives 137.
      r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
      break;
    }
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &ws, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The threads refer to input and r, so they must end before the return.
  writer.join();
  o.join();
  e.join();
  return r;
}

picture readPNG(const std::string& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&img, path.c_str()) == 0) return {};
  img.format = PNG_FORMAT_RGB;
  picture p{static_cast<int>(img.width), static_cast<int>(img.height), {}};
  // Three bytes a pixel without row padding: 100 x 50 takes 15000.
  p.rgb.resize(PNG_IMAGE_SIZE(img));
  if (png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr) == 0) return {};
  return p;
}

std::string pointIn(const std::string& listing, const std::string& name) {
  std::istringstream lines(listing);
  int x0, y0, x1, y1;
  std::string n;
  // "10 20 50 60 OK" gives "13,23" for OK; reading stops at the first malformed line.
  while (lines >> x0 >> y0 >> x1 >> y1 >> n)
    if (n == name) return std::to_string(x0 + 3) + "," + std::to_string(y0 + 3);
  return {};
}

}  // namespace vantrel::testkit
