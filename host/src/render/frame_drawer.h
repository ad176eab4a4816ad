// Frame k of a render: the toggles that fall due, the samples at frame k's time from the audio,
// and the frame step (frame/frame_step.h) into the given buffer. Every call to the plug-in comes
// from the thread that calls Start and Draw, one at a time.
#pragma once

#include <array>
#include <cstdint>

#include "audio/audio_source.h"
#include "frame/frame_marks.h"
#include "frame/frame_step.h"
#include "lumora/plugin.h"
#include "render/render_plan.h"

namespace lumora::host {

class FrameDrawer {
  public:
    FrameDrawer(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan);
    // ResetShow, which also sets the floating-point mode of the calling thread.
    void Start();
    // Frame k (from 0, in order) into buffer, prepared as the trail asks; answers the programme
    // frame it drew.
    ProgrammeFrame Draw(int64_t k, LumoraPixel* buffer);
    // Where the last Draw may have drawn.
    FrameMarks Marks() const { return {step_.Record(), plan_.width, plan_.height}; }

  private:
    AudioSource& audio_;
    const RenderPlan& plan_;
    FrameStep step_;
    std::array<float, RecordSamples> upper_{};
    std::array<float, RecordSamples> lower_{};
    size_t next_toggle_ = 0;
};

} // namespace lumora::host
