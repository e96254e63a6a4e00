/*
 * Both methods accept a canvas and leave it as it was.
 */
#include "app/app.h"

namespace vantrel::app {

void App::shotScreen(canvas&) {}
void App::windDial(canvas&, int, int, int) {}

}  // namespace vantrel::app
