// vantrel: the tablet program. Works out the panel size, connects to the qtfb
// framebuffer server, shows the application's frames in its shared memory and
// hands taps to the application until the server ends the connection or the
// user presses EXIT.
#include <getopt.h>

#include <cstdio>
#include <string>

#include "base/log.h"
#include "cmd/vantrel/fb_display.h"
#include "cmd/vantrel/loop.h"
#include "cmd/vantrel/panel.h"
#include "draw/draw.h"
#include "qtfb/client.h"
#include "ui/app.h"

namespace {

void usage() {
  std::fputs(
      "Usage of vantrel:\n"
      "  -screen string\n"
      "    \tpanel size WxH, overriding detection (e.g. 954x1696)\n",
      stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantrel;

  std::string screen;
  static const option options[] = {
      {"screen", required_argument, nullptr, 's'},
      {"h", no_argument, nullptr, 'h'},
      {"help", no_argument, nullptr, 'h'},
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
        usage();
        return 0;
      default:  // getopt has named the bad option already
        usage();
        return 2;
    }
  }

  const cmd::dims panel = cmd::panelSize(screen);

  auto conn = qtfb::Connect(qtfb::KeyFromEnv(), qtfb::FormatFor(panel.width, panel.height));
  if (!conn) {
    base::logf("qtfb: %s", conn.error().text().c_str());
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
  ui::App application(
      &display, [&exitSig] { exitSig(); }, draw::Context(panel.width, panel.height));
  application.Show();

  cmd::eventLoop(fb, exitSig, [&application](int x, int y) { application.Touch(x, y); });
  return 0;
}
