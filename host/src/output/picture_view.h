// A frame as a sink reads it: the plug-in's own buffer, borrowed, never copied on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

// Where a picture can differ from the one before it: the places (base/pixel_place.h, in any order,
// some more than once) of the pixels that the previous picture may have drawn and of those that
// this one may have drawn. Every other pixel is black in both pictures. Places past a row's
// picture (the plug-in's columns beyond the width) may appear and change nothing.
struct PictureChanges {
    std::span<const uint32_t> before;
    std::span<const uint32_t> now;
};

} // namespace lumora::host
