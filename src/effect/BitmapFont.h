#pragma once
// The built-in 5x7 bitmap font of the warning overlay.
//
// A glyph is seven row bytes, top row first; bit 4 (0x10) is the leftmost of five columns and
// bit 0 the rightmost. There are glyphs for 'A'-'Z', '0'-'9', '>', ':', '-', '.' and the blank;
// every other character (lower case included) draws the blank. The tables are constant data.
#include <array>
#include <cstdint>

namespace fringelux {

using Glyph5x7 = std::array<std::uint8_t, 7>;

// The seven row bytes of the glyph of `c`.
const Glyph5x7& glyph5x7(char c);

}  // namespace fringelux
