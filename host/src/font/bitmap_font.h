// A tiny built-in 5x7 bitmap font for the contact sheet's labels and the player's overlays:
// capital letters, digits and a little punctuation; lower-case letters are drawn as capitals,
// anything else as a blank.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "lumora/plugin.h"

namespace lumora::host {

inline constexpr int GlyphWidth = 5;
inline constexpr int GlyphHeight = 7;
inline constexpr int GlyphAdvance = GlyphWidth + 1;

// The seven rows of a glyph, bit 4 the leftmost pixel; all zero for a character it lacks.
std::span<const uint8_t, GlyphHeight> Glyph(char c);

// Draws text with its top-left corner at (x, y), each font pixel a size x size square, into
// an image of width x height pixels (rows packed); whatever falls outside is left out.
void DrawText(std::span<LumoraPixel> image, int32_t width, int32_t height, int32_t x, int32_t y,
              std::string_view text, int32_t size, LumoraPixel colour);

inline int32_t TextWidth(std::string_view text, int32_t size) {
    return static_cast<int32_t>(text.size()) * GlyphAdvance * size;
}

} // namespace lumora::host
