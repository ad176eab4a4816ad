// Where a picture can differ from the one before it, as the trail finds it for the outputs.
#pragma once

#include <cstdint>
#include <span>

namespace lumora::host {

// The places (base/pixel_place.h, in any order, some more than once) of the pixels that the
// previous picture may have drawn and of those that this one may have drawn. Every other pixel is
// black in both pictures. Places past a row's picture (the plug-in's columns beyond the width)
// may appear and change nothing.
struct PictureChanges {
    std::span<const uint32_t> before;
    std::span<const uint32_t> now;
};

} // namespace lumora::host
