// What a frame drew on a black buffer. The plug-in writes pixels and never reads or clears the
// buffer, so after a DrawFrame on black every pixel that is not black was drawn (one written
// black is black all the same). Erasing exactly those pixels makes the buffer black again for
// the next frame, without clearing the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lumora/plugin.h"

namespace lumora::host {

// Appends to drawn the place (base/pixel_place.h) of every pixel of buffer, rows of pitch pixels,
// that is not black (not empty, for a buffer whose empty pixels hold another value), row by row.
void FindDrawnPixels(std::span<const LumoraPixel> buffer, size_t pitch,
                     std::vector<uint32_t>& drawn, LumoraPixel empty = 0);

// Makes those pixels black (empty) again.
void EraseDrawnPixels(std::span<LumoraPixel> buffer, size_t pitch, std::span<const uint32_t> drawn,
                      LumoraPixel empty = 0);

} // namespace lumora::host
