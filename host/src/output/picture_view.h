// A frame as a sink reads it: the plug-in's own buffer, borrowed, never copied on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/picture_changes.h"
#include "lumora/plugin.h"

namespace lumora::host {

// Rows of `pitch` pixels, of which the first `width` are the picture; each pixel stands for
// scale x scale pixels of the output (nearest-neighbour enlargement).
struct PictureView {
    const LumoraPixel* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    int32_t scale = 1;
    // Each pixel's top byte is its opacity (0 clear, 255 opaque) and its colour is not
    // premultiplied: 0xAARRGGBB. Without alpha the top byte means nothing and the picture is
    // opaque.
    bool alpha = false;

    int32_t OutputWidth() const { return width * scale; }
    int32_t OutputHeight() const { return height * scale; }
    const LumoraPixel* Row(int32_t y) const {
        return pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    }
    // The pixel shown at output position (x, y).
    LumoraPixel OutputPixel(int32_t x, int32_t y) const { return Row(y / scale)[x / scale]; }
};

} // namespace lumora::host
