// One frame of the plug-in's show: the frame's samples become the sample record, DrawFrame draws
// it into the host's buffer, and the host's count of the programmes moves on. Render, play and
// any other front end draw through this one step; where the samples come from (a file at frame
// k's time, the sound being heard) and where the pixels go (an encoder, a window) is theirs.
#pragma once

#include <cstdint>
#include <span>

#include "frame/frame_rate.h"
#include "frame/programme_timeline.h"
#include "frame/sample_mapping.h"
#include "lumora/plugin.h"

namespace lumora::host {

// First sample of frame k's record, for sound at sample_rate drawn at fps from first_sample on.
inline int64_t FrameFirstSample(int64_t k, int sample_rate, const FrameRate& fps,
                                int64_t first_sample = 0) {
    return first_sample + k * sample_rate * fps.den / fps.num;
}

// Turns one frame's samples into the module's pixels; all calls into the module from one thread.
class FrameStep {
  public:
    FrameStep(const PluginDescriptor& plugin, SampleMapping mapping);
    // ResetShow (sets the calling thread's floating-point mode); the timeline restarts.
    void Start();
    // ToggleMode when the module exports it, and the programme timeline with it.
    void Toggle();
    bool CanToggle() const { return plugin_.ToggleMode != nullptr; }
    // How the next Draw's samples become the record's bytes.
    void SetMapping(SampleMapping mapping) { mapping_ = mapping; }
    // One DrawFrame from RecordSamples samples of each channel into buffer, whose rows are
    // BufferPitch(width) pixels; answers the programme frame it drew.
    ProgrammeFrame Draw(std::span<const float> upper, std::span<const float> lower,
                        LumoraPixel* buffer, int32_t width, int32_t height);
    // The same into a buffer whose rows are pitch pixels (at least BufferPitch(width)): a frame
    // of someone else's, drawn in place.
    ProgrammeFrame Draw(std::span<const float> upper, std::span<const float> lower,
                        LumoraPixel* buffer, int32_t width, int32_t height, int32_t pitch);
    // The record the last Draw handed the module.
    const HostSampleRecord& Record() const { return record_; }

  private:
    const PluginDescriptor& plugin_;
    SampleMapping mapping_;
    HostSampleRecord record_{};
    ProgrammeTimeline timeline_;
};

} // namespace lumora::host
