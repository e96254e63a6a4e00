// The simulator's two ways of showing the panel.
#pragma once

#include <cstdint>
#include <optional>

#include "tools/qtfb-sim/session.h"

namespace vantrel::tools {

// Writes the panel to the session's PNG after every update (updates is an
// eventfd the server's thread bumps) and reads commands on standard input;
// end of input is quit. 1 when the first frame could not be written.
int runHeadless(session& s, int updates);

// Shows the panel in a window (SDL is started) until it is closed or the
// session ends; a click is a pen tap. -1 when no window could be made.
int runWindow(session& s, std::uint32_t updateEvent, std::atomic<bool>& queued,
              std::optional<double> scale);

}  // namespace vantrel::tools
