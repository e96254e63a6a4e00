/*
 * Copies a name unchanged into an owned string; the screen method draws nothing.
 */
#include "app/app.h"

namespace vantrel::app {

std::string baseName(std::string_view name) { return std::string(name); }
void App::rifleScreen(canvas&) {}

}  // namespace vantrel::app
