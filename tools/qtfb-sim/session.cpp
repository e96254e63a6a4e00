/*
 * Turns one-line text commands into pen taps, saved frames and printed replies, and ends and
 * reports the session. A tap goes out through the server, and its effect is read back from the
 * server's growing message list: tap() gathers the outcome and sayTapped() prints it, saving the
 * newest frame when png is set. Taps by name first become coordinates, using regions worked out
 * from the state file. reportEnd() stays silent until vantrel has a status, so it has to be called
 * again after the program ends.
 */
#include "tools/qtfb-sim/session.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "base/format.h"
#include "tools/png.h"
#include "tools/regions.h"

namespace vantrel::tools {

using namespace std::chrono_literals;

bool session::over() { return interrupted || vantrel.ended() || server.Disconnected(); }

// Having no frame yet counts as a failed write too. writeFailed is never cleared here, so one
// failure stays on record even if a later save succeeds.
bool session::save(const std::string& path) {
  auto f = frames.last();
  std::expected<void, std::string> r =
      f ? writePNG(path, f->rgb(), f->width, f->height, PngSpeed::fast)
        : std::unexpected("cannot write " + path + ": no frame from vantrel yet");
  if (!r) {
    std::fprintf(stderr, "vantrel-sim: %s\n", r.error().c_str());
    writeFailed = true;
  }
  return r.has_value();
}

// Up to a second for the first update a tap causes (a tap on no control
// sends nothing), more when the server is pausing after a refresh; then until
// 100 ms pass without a message (five seconds at most) or the server pauses.
tapOutcome session::tap(int x, int y) {
  tapOutcome out;
  // Taken before the tap is sent, so a quick reply can't be missed: with 12 messages so far,
  // whatever the tap causes has index 12 or higher.
  const std::size_t before = server.Messages().size();
  const auto start = std::chrono::steady_clock::now();
  server.Tap(x, y);
  // A refresh-mode message alone does not end this wait. With a refreshPause of 1000 ms the limit
  // is 2 s.
  const auto first = server.WaitFor(before, 1s + refreshPause, [](const ClientMessage& m) {
    return m.isUpdate() || m.isFullRefresh();
  });
  if (!first) return out;
  // Measured before the settling wait below, which would otherwise add at least 100 ms to it.
  out.after = std::chrono::steady_clock::now() - start;
  // While the server pauses after a full refresh it reads nothing more, so
  // there is nothing to wait for.
  auto refreshedLast = [&] {
    // Only the last message counts: if anything follows the full refresh, the server is reading
    // again and the wait goes on.
    const auto all = server.Messages();
    return refreshPause.count() > 0 && !all.empty() && all.back().isFullRefresh();
  };
  const auto until = std::chrono::steady_clock::now() + 5s;
  // Compares counts 100 ms apart: 13, 15, 15 ends after the second sleep.
  for (std::size_t n = server.Messages().size();
       !refreshedLast() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(100ms);
    const std::size_t now = server.Messages().size();
    if (now == n) break;
    n = now;
  }
  const auto all = server.Messages();
  for (std::size_t i = before; i < all.size(); ++i) {
    out.redrawn = out.redrawn || all[i].isUpdate();
    out.fullRefresh = out.fullRefresh || all[i].isFullRefresh();
  }
  return out;
}

namespace {

const char* const commandList = "tap X Y, tap NAME, regions, png PATH, quit";

}  // namespace

// What a tap did, after label ("tap 607 2095").
void session::sayTapped(const std::string& label, int x, int y) {
  // redrawn is tested before the connection, so a tap that drew something and then ended the
  // session is still reported as redrawn.
  const tapOutcome t = tap(x, y);
  if (!t.redrawn && server.Disconnected()) {
    std::printf("%s: the session ended\n", label.c_str());
  } else if (!t.redrawn) {
    std::printf("%s: nothing redrawn (no control there, or nothing changed)\n", label.c_str());
  } else {
    const std::string then = t.fullRefresh ? ", then the whole panel refreshed" : "";
    // If the save fails, save() has already said why on stderr, and the else branch still reports
    // the tap.
    if (!png.empty() && save(png))
      std::printf("%s: redrawn after %.2f s%s; %s\n", label.c_str(), t.after.count(), then.c_str(),
                  png.c_str());
    else
      std::printf("%s: redrawn after %.2f s%s\n", label.c_str(), t.after.count(), then.c_str());
  }
}

void session::tapByName(const std::string& name) {
  // Worked out afresh on each call, since an earlier tap may have changed the saved state.
  const auto regions = savedRegions(statePath, frames.width(), frames.height());
  if (!regions) {
    std::printf("tap %s: cannot work out where it is: %s\n", name.c_str(), regions.error().c_str());
    return;
  }
  const auto at = centreOf(regions->regions, name);
  if (!at) {
    std::printf("tap %s: %s on the screen of %s; \"regions\" lists the names\n", name.c_str(),
                at.error().c_str(),
                regions->saved ? "the state vantrel last saved" : "the first-run state");
    return;
  }
  sayTapped(base::strf("tap %s at %d %d", name.c_str(), at->x, at->y), at->x, at->y);
}

void session::listRegions() {
  const auto regions = savedRegions(statePath, frames.width(), frames.height());
  if (!regions) {
    std::printf("regions: cannot work them out: %s\n", regions.error().c_str());
    return;
  }
  std::printf("regions: %zu, laid out from %s %s, in the order a tap tries them:\n%s",
              regions->regions.size(),
              regions->saved ? "the state vantrel last saved in"
                             : "the first-run state, nothing saved yet in",
              statePath.c_str(), regionLines(regions->regions).c_str());
}

namespace {

// What is left on a command's line after the words it takes, blanks trimmed.
std::string rest(std::istringstream& line) {
  // Uses up the line, so it can be called only once per command. A stream already at its end gives
  // an empty string.
  std::string r;
  std::getline(line, r);
  const size_t first = r.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return r.substr(first, r.find_last_not_of(" \t\r") - first + 1);
}

// A command given more words than it takes says which it ignored.
void sayIgnored(const std::string& cmd, std::istringstream& line) {
  if (const std::string more = rest(line); !more.empty())
    std::printf("%s: ignoring \"%s\"\n", cmd.c_str(), more.c_str());
}

}  // namespace

bool session::command(std::string_view text) {
  std::istringstream line{std::string(text)};
  std::string cmd;
  line >> cmd;
  if (cmd.empty()) return true;
  if (cmd == "quit") {
    sayIgnored(cmd, line);
    std::fflush(stdout);
    return false;
  }
  if (cmd == "tap") {
    // Remembered so that the arguments can be read a second time as numbers.
    const auto args = line.tellg();
    std::string word;
    int x, y;
    if ((line >> word) && looksLikeName(word)) {
      sayIgnored("tap " + word, line);
      tapByName(word);
    } else if (line.clear(), line.seekg(args), line >> x >> y) {
      sayIgnored(base::strf("tap %d %d", x, y), line);
      sayTapped(base::strf("tap %d %d", x, y), x, y);
    } else {
      std::printf("usage: tap X Y (panel pixels) or tap NAME (a touch region's name)\n");
    }
  } else if (cmd == "regions") {
    sayIgnored(cmd, line);
    listRegions();
  } else if (cmd == "png") {
    // The rest of the line is the path, blanks inside it included.
    const std::string path = rest(line);
    // No branch for a failed save, because save() prints its own message.
    if (path.empty())
      std::printf("usage: png PATH\n");
    else if (save(path))
      std::printf("wrote %s\n", path.c_str());
  } else {
    std::printf("unknown command %s; commands: %s\n", cmd.c_str(), commandList);
  }
  std::fflush(stdout);
  return true;
}

void session::endByUser(std::string_view why) {
  // Does nothing once vantrel has ended, so no signal is announced for a program already gone.
  if (vantrel.ended()) return;
  std::printf("vantrel-sim: %.*s; sending SIGTERM to vantrel, as the launcher does\n",
              static_cast<int>(why.size()), why.data());
  std::fflush(stdout);
  vantrel.stop();
}

// A program that keeps running after its connection closed is as stuck as one
// that ignores SIGTERM.
void session::endAfterClose() {
  if (!vantrel.wait(10s)) {
    std::fprintf(stderr, "vantrel-sim: vantrel still runs 10 s after the connection closed\n");
    vantrel.stop();
  }
}

void session::reportEnd(std::string_view then) {
  // endReported is set only once there is a status, so a call made too early does not use up the
  // one report.
  if (endReported || !vantrel.status) return;
  endReported = true;
  if (const std::string why = server.Refused(); !why.empty())
    std::fprintf(stderr, "vantrel-sim: the server closed the connection: %s\n", why.c_str());
  std::fflush(stderr);
  // Exit status 0 is reported on stdout, any other end on stderr. The flush above keeps the
  // server's reason ahead of this line.
  std::FILE* to = *vantrel.status == 0 ? stdout : stderr;
  std::fprintf(to, "vantrel-sim: vantrel %s%.*s\n", vantrel.howEnded().c_str(),
               static_cast<int>(then.size()), then.data());
  std::fflush(to);
}

// Reads descriptor 0 directly and keeps an unfinished line in pending between calls: "tap 1" and
// later " 2\nqu" give "tap 1 2" and leave "qu".
std::vector<std::string> inputLines::take() {
  std::vector<std::string> out;
  while (!closed) {
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    if (p.revents & POLLNVAL) {  // no standard input at all
      closed = true;
      break;
    }
    // A pipe whose writer has gone can report POLLHUP without POLLIN; the read must still happen,
    // as its 0 is what sets closed.
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) break;
    char buf[512];
    const ssize_t n = ::read(0, buf, sizeof buf);
    if (n <= 0) {
      closed = true;
      break;
    }
    pending.append(buf, static_cast<std::size_t>(n));
  }
  for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
    out.push_back(pending.substr(0, nl));
    pending.erase(0, nl + 1);
  }
  // Clearing pending makes later calls return nothing instead of this line again.
  if (closed && !pending.empty()) {  // a last line without its newline
    out.push_back(pending);
    pending.clear();
  }
  return out;
}

}  // namespace vantrel::tools
