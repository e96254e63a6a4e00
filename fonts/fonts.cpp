/*
 * Hands out the embedded fonts as views over the bytes between each font's begin and end symbols,
 * so nothing is copied or loaded.
 */
#include "fonts/fonts.h"

// Symbols laid down by the generated assembler file.
extern "C" {
extern const std::uint8_t vantrel_font_0_begin[], vantrel_font_0_end[];
extern const std::uint8_t vantrel_font_1_begin[], vantrel_font_1_end[];
extern const std::uint8_t vantrel_font_2_begin[], vantrel_font_2_end[];
extern const std::uint8_t vantrel_font_3_begin[], vantrel_font_3_end[];
}

namespace vantrel::fonts {

std::span<const std::uint8_t> bytes(int kind) {
  switch (kind) {
    case 0:
      return {vantrel_font_0_begin, vantrel_font_0_end};
    case 1:
      return {vantrel_font_1_begin, vantrel_font_1_end};
    case 2:
      return {vantrel_font_2_begin, vantrel_font_2_end};
    case 3:
      return {vantrel_font_3_begin, vantrel_font_3_end};
    default:
      // A negative kind ends here too, and so does 4, the count itself.
      return {};
  }
}

}  // namespace vantrel::fonts
