// Frame k of a render: the toggles that fall due, the samples at frame k's time from the audio,
// and the frame driver (frame/frame_driver.h) into the given buffer through the render's trail.
// Every call to the plug-in comes from the thread that calls Start and Draw, one at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "audio/audio_source.h"
#include "frame/frame_driver.h"
#include "frame/frame_marks.h"
#include "lumora/plugin.h"
#include "render/render_plan.h"

namespace lumora::host {

class FrameDrawer {
  public:
    FrameDrawer(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan);
    // ResetShow; the calling thread's floating-point environment stays its own.
    void Start();
    // Frame k (from 0, in order) in place in the one buffer; answers the programme frame it drew.
    ProgrammeFrame Draw(int64_t k, FrameTrail& trail, std::span<LumoraPixel> buffer);
    // Frame k into next, made ready from the frame before's buffer (empty for the first frame).
    ProgrammeFrame Draw(int64_t k, const FrameTrail& trail, std::span<const LumoraPixel> previous,
                        std::span<LumoraPixel> next);
    // Where the last Draw may have drawn.
    FrameMarks Marks() const { return driver_.Marks(plan_.width, plan_.height); }

  private:
    // The toggles due before frame k, and its samples.
    void Catch(int64_t k);

    AudioSource& audio_;
    const RenderPlan& plan_;
    FrameDriver driver_;
    std::array<float, RecordSamples> upper_{};
    std::array<float, RecordSamples> lower_{};
    size_t next_toggle_ = 0;
};

} // namespace lumora::host
