#include "app/app.h"

namespace vantrel::app {

void App::loadScreen(canvas&) {}

}  // namespace vantrel::app
