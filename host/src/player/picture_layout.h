// Where the plug-in's picture goes in the window. By default the plug-in draws at the window's
// size in pixels; a fixed picture is enlarged by the largest whole step that fits (at least 1),
// centred, with black bars round it.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/frame_buffer.h"

namespace lumora::host {

struct PixelSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct PictureLayout {
    PixelSize output;  // the window's drawable area, in pixels
    PixelSize picture; // what the plug-in draws
    int32_t scale = 1;
    int32_t x = 0; // the picture's top-left corner in the output (negative when it is cut)
    int32_t y = 0;

    bool FillsOutput() const {
        return x == 0 && y == 0 && picture.width * scale == output.width &&
               picture.height * scale == output.height;
    }
    bool operator==(const PictureLayout&) const = default;
};

PictureLayout LayOut(PixelSize output, std::optional<PixelSize> fixed);

} // namespace lumora::host
