// Everything a render decides before the first frame: geometry, timing, toggles, trail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sample_mapping.h"

namespace lumora::host {

struct FrameRate {
    int64_t num = 60;
    int64_t den = 1;
    double Value() const { return static_cast<double>(num) / static_cast<double>(den); }
    std::string Text() const { return std::to_string(num) + "/" + std::to_string(den); }
};

// What the host does to its buffer before each DrawFrame; the plug-in never clears it.
enum class Trail {
    Clear, // black before every frame: each picture shows only that frame's traces
    Keep,  // nothing: traces pile up and frames that draw nothing hold the last picture
    Fade,  // every pixel darkened to 3/4: the traces leave short fading trails
};

struct RenderPlan {
    int32_t width = 640;
    int32_t height = 480;
    int32_t scale = 1; // nearest-neighbour enlargement of what the plug-in draws
    FrameRate fps;
    int64_t frames = 0;
    int64_t first_sample = 0; // sample index of frame 0's time
    int sample_rate = 44100;
    std::vector<int64_t> toggle_before; // ToggleMode before drawing these frames (0-based, sorted)
    Trail trail = Trail::Clear;
    SampleMapping mapping = SampleMapping::Offset;

    int32_t OutputWidth() const { return width * scale; }
    int32_t OutputHeight() const { return height * scale; }
    // First sample of frame k's record.
    int64_t FrameSample(int64_t k) const {
        return first_sample + k * sample_rate * fps.den / fps.num;
    }
    double FrameTime(int64_t k) const { return static_cast<double>(k) / fps.Value(); }
};

} // namespace lumora::host
