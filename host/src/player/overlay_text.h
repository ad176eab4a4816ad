// The overlays drawn over the picture in the bitmap font: the one-line information (key I) and
// the keys (key H). Each is an image of lines of text on a dark, half-transparent box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/programme_timeline.h"
#include "frame/trail.h"

namespace lumora::host {

// 0xAARRGGBB pixels, rows packed, at one pixel per font pixel.
struct OverlayImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    bool Empty() const { return pixels.empty(); }
};

struct InfoState {
    ProgrammeFrame frame{Programme::Cycling, 0}; // the last frame drawn (number 0: none yet)
    double fps = 0;
    int64_t dropped = 0;
    double av_offset_ms = 0;
    Trail trail = Trail::Clear;
    bool paused = false;
};

// "CYCLING  GRADIENT  FRAME 123/900  60.0 FPS  DROPPED 0  A/V +0 MS  TRAIL CLEAR".
std::string InfoLine(const InfoState& state);

// One image of the lines given, each on its own row.
OverlayImage TextBox(const std::vector<std::string>& lines);

} // namespace lumora::host
