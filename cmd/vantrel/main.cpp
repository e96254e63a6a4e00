// vantrel: the tablet program. Works out the panel size, connects to the qtfb
// framebuffer server, shows the application's frames in its shared memory and
// hands taps to the application until the server ends the connection or the
// user presses EXIT.
#include <getopt.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/log.h"
#include "base/quote.h"
#include "cmd/vantrel/fb_display.h"
#include "cmd/vantrel/loop.h"
#include "cmd/vantrel/panel.h"
#include "cmd/vantrel/stop.h"
#include "draw/draw.h"
#include "model/state.h"
#include "qtfb/client.h"
#include "ui/app.h"

namespace {

using namespace vantrel;

// No server listening, or one that refused this program's init: both mean
// the program was started outside the launcher or before the server.
bool noServer(const qtfb::ConnectError& e) { return e.stage == qtfb::ConnectStage::server; }

// The option list keeps the form a bad command line has always printed.
void usage(std::FILE* to) {
  std::fputs(
      "Usage of vantrel:\n"
      "  -screen string\n"
      "    \tpanel size WxH, overriding detection (e.g. 954x1696)\n",
      to);
}

// Help was asked for: it goes to standard output, like the version, so that
// it can be paged or piped.
void help() {
  usage(stdout);
  const std::string state = model::statePath();
  std::printf(
      "  -h, -help\n"
      "    \tprint this help and exit\n"
      "  -version\n"
      "    \tprint \"vantrel %s\" and exit\n"
      "Options may also be written with two hyphens (--help, --version).\n"
      "\n"
      "Vantrel draws through the tablet's framebuffer server, which listens on %s.\n"
      "Start it from the app launcher. The server shows a window only for the key\n"
      "the launcher gives when it starts the app: started by hand (over SSH, say),\n"
      "vantrel connects, shows nothing and gets no input, whatever QTFB_KEY says.\n"
      "By hand it only checks that the program starts and reaches the server.\n"
      "\n"
      "Environment:\n"
      "  QTFB_KEY\n"
      "    \tthe key pairing Vantrel with its window on the server; the launcher\n"
      "    \tsets it. When it is unset, empty, not a plain decimal number of at\n"
      "    \tmost 32 bits, or 4294967295 (which the server reads as -1, no key),\n"
      "    \tthe default key %u is used.\n"
      "  XDG_CONFIG_HOME, HOME\n"
      "    \tlocate the state file.\n"
      "\n"
      "State file: $XDG_CONFIG_HOME/vantrel/state.json, or\n"
      "$HOME/.config/vantrel/state.json when XDG_CONFIG_HOME is unset or empty\n"
      "(here: %s).\n"
      "Every tap that changes something is saved to it at once.\n"
      "\n"
      "vantrel %s\n",
      VANTREL_VERSION, qtfb::socketPath, static_cast<unsigned>(qtfb::defaultKey()),
      state.empty() ? "none, as neither variable gives a directory" : state.c_str(),
      VANTREL_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantrel;

  std::string screen;
  static const option options[] = {
      {"screen", required_argument, nullptr, 's'},
      {"h", no_argument, nullptr, 'h'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'v'},
      {nullptr, 0, nullptr, 0},
  };
  for (;;) {
    int opt = ::getopt_long_only(argc, argv, "", options, nullptr);
    if (opt == -1) break;
    switch (opt) {
      case 's':
        screen = optarg;
        break;
      case 'h':
        help();
        return 0;
      case 'v':
        std::printf("vantrel %s\n", VANTREL_VERSION);
        return 0;
      default:  // getopt has named the bad option already
        usage(stderr);
        return 2;
    }
  }

  // One writer of the state file at a time: every tap saves the whole state
  // in memory, so a second Vantrel (or a desktop tool writing the file while
  // this one runs) would undo the other's changes.
  std::optional<model::StateLock> lock;
  if (const std::string path = model::statePath(); !path.empty()) {
    auto held = model::lockState(path);
    if (held) {
      lock = std::move(*held);
    } else if (held.error().kind == model::StateError::Kind::busy) {
      base::logf("another Vantrel is running (%s); close it first", held.error().text().c_str());
      return 1;
    } else {
      base::logf("%s; running without the guard against a second Vantrel",
                 held.error().text().c_str());
    }
  }

  // The launcher forwards standard error to its log, and may stop reading it
  // once it has sent SIGTERM: a log line must not then kill the program.
  std::signal(SIGPIPE, SIG_IGN);
  // Before any thread starts, so that no signal ever finds its default action.
  cmd::stopSignals stops([](const char* sig) {
    base::logf("ending on %s", sig);
    ::_exit(0);
  });

  const cmd::dims panel = cmd::panelSize(screen);

  const char* keyText = std::getenv("QTFB_KEY");
  const qtfb::keyChoice key = qtfb::chooseKey(keyText);
  if (!key.setAside.empty())
    base::logf("ignoring QTFB_KEY %s: %s", base::quote(keyText, base::readableQuoting).c_str(),
               key.setAside.c_str());
  auto conn = qtfb::Connect(key.key, qtfb::FormatFor(panel.width, panel.height));
  if (!conn) {
    base::logf("qtfb: %s", conn.error().text().c_str());
    if (noServer(conn.error()))
      base::logf("start Vantrel from the app launcher, or start the framebuffer server first");
    return 1;
  }
  // The client closes when main returns.
  qtfb::Client& fb = **conn;

  const long long need = 2LL * panel.width * panel.height;
  if (static_cast<long long>(fb.Shm().size()) < need) {
    base::logf("qtfb: shm is %zu bytes but %dx%d needs %lld; pass -screen WxH for this panel",
               fb.Shm().size(), panel.width, panel.height, need);
    return 1;
  }
  (void)fb.SetRefreshMode(3);

  cmd::exitSignal exitSig(fb.Wake);
  cmd::clientSink sink(fb);
  cmd::fbDisplay display(sink);
  bool exitPressed = false;
  ui::App application(
      &display,
      [&] {
        exitPressed = true;
        exitSig();
      },
      draw::Context(panel.width, panel.height));
  application.Show();
  // The server reads the next message a second after the refresh mode, and
  // a tap is unlikely before the first frame is seen: the time to build the
  // glyphs of the other screens, which their first visit would otherwise do.
  application.Prepare();
  application.FlyAhead();

  // A signal raises the exit signal, which the loop only looks at between
  // touches: the touch in hand finishes, its save included.
  stops.Route(exitSig.sig);
  // A tap's frame is sent before the flights are flown on for the next.
  cmd::eventLoop(fb, exitSig, [&application](int x, int y) {
    application.Touch(x, y);
    application.FlyAhead();
  });
  stops.Finish();  // before the exit signal it raises goes away
  // One line says why the session ended; the first cause wins.
  if (const char* sig = stops.Taken())
    base::logf("ending on %s", sig);
  else if (exitPressed)
    base::logf("ending on EXIT");
  else
    base::logf("ending: %s", fb.EndReason().c_str());
  return 0;
}
