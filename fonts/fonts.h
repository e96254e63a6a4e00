// The bytes of the four TrueType fonts the program carries inside itself.
#pragma once

#include <cstdint>
#include <span>

namespace vantrel::fonts {

// How many fonts are embedded; kinds run from 0 to count - 1 in the order
// bold, regular, mono, mono bold.
inline constexpr int count = 4;

// The TrueType file of a kind; empty for a kind out of range.
std::span<const std::uint8_t> bytes(int kind);

}  // namespace vantrel::fonts
