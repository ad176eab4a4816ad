// What a frame drew on a black buffer. The plug-in writes pixels and never reads or clears the
// buffer, so after a DrawFrame on black every pixel that is not black was drawn (one written
// black is black all the same). Erasing exactly those pixels makes the buffer black again for
// the next frame, without clearing the rest.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lumora/plugin.h"

namespace lumora::host {

// Appends to drawn the index of every pixel of buffer that is not black (not empty, for a buffer
// whose empty pixels hold another value), ascending.
void FindDrawnPixels(std::span<const LumoraPixel> buffer, std::vector<uint32_t>& drawn,
                     LumoraPixel empty = 0);

// Makes those pixels black (empty) again.
void EraseDrawnPixels(std::span<LumoraPixel> buffer, std::span<const uint32_t> drawn,
                      LumoraPixel empty = 0);

} // namespace lumora::host
