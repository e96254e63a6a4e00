/*
 * Returns one fixed card layout; the screen method leaves its canvas untouched.
 */
#include "app/app.h"

namespace vantrel::app {

CardLayout cardLayout() { return {70, 21}; }
void App::cardScreen(canvas&) {}

}  // namespace vantrel::app
