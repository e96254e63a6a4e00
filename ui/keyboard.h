// The rename keyboard's typing, apart from its drawing: what a key does to
// the name being typed (State::NameDraft).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/state.h"

namespace vantrel::ui {

// Characters of a UTF-8 text (the bytes that start one).
std::size_t nameChars(std::string_view s);
// The name a draft gives: without blanks at either end; empty when blank.
std::string typedName(std::string_view draft);
// The key of that id (a KeyboardLayout key's) pressed: a character typed,
// up to maxNameChars, in the case SHIFT gives; SHIFT, BACKSPACE, CANCEL
// and OK as their names say. OK names the selected profile, a preset
// through a custom copy of it, and closes the keyboard; with a blank draft
// it does nothing.
void typeKey(model::State& s, std::string_view id);
// What a key of that id types or shows with SHIFT on or off: "m" or "M".
std::string keyTypes(std::string_view id, bool shift);

}  // namespace vantrel::ui
