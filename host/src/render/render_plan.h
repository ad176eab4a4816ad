// Everything a render decides before the first frame: geometry, timing, toggles, trail. The
// render command fills every field from the options and the audio.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/frame_rate.h"
#include "frame/frame_step.h"
#include "frame/sample_mapping.h"
#include "frame/trail.h"

namespace lumora::host {

struct RenderPlan {
    int32_t width = 0;
    int32_t height = 0;
    int32_t scale = 1; // nearest-neighbour enlargement of what the plug-in draws
    FrameRate fps;
    int64_t frames = 0;
    int64_t first_sample = 0; // sample index of frame 0's time
    int sample_rate = 0;
    std::vector<int64_t> toggle_before; // ToggleMode before drawing these frames (0-based, sorted)
    Trail trail{};
    SampleMapping mapping{};
    // With Trail::Clear, erase only what each frame drew (its marks) and tell a sink that uses
    // changes only what changed; false clears whole buffers and hands on whole frames (the same
    // pictures, for checking one against the other).
    bool sparse = true;
    // What the buffers hold where nothing is drawn: black, or EmptyPixel when the picture is laid
    // over a background (so that what the plug-in drew, black included, can be told apart).
    LumoraPixel empty = 0;

    int32_t OutputWidth() const { return width * scale; }
    int32_t OutputHeight() const { return height * scale; }
    // First sample of frame k's record.
    int64_t FrameSample(int64_t k) const {
        return FrameFirstSample(k, sample_rate, fps, first_sample);
    }
    double FrameTime(int64_t k) const { return static_cast<double>(k) / fps.Value(); }
};

} // namespace lumora::host
