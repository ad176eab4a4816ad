// One frame of the plug-in's show: the toggles that fall due, the samples of the frame's time,
// DrawFrame into the given buffer, and the contact sheet's look at the result. Every call to the
// plug-in comes from the thread that calls Start and Draw, one at a time.
#pragma once

#include <array>
#include <cstdint>

#include "audio/audio_source.h"
#include "frame/programme_timeline.h"
#include "frame/sample_mapping.h"
#include "lumora/plugin.h"
#include "render/render_plan.h"

namespace lumora::host {

class ContactSheet;

class FrameDrawer {
  public:
    FrameDrawer(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan,
                ContactSheet* sheet);
    // ResetShow, which also sets the floating-point mode of the calling thread.
    void Start();
    // Frame k (from 0, in order) into buffer, prepared as the trail asks.
    void Draw(int64_t k, LumoraPixel* buffer);

  private:
    const PluginDescriptor& plugin_;
    AudioSource& audio_;
    const RenderPlan& plan_;
    ContactSheet* sheet_;
    std::array<float, RecordSamples> upper_{};
    std::array<float, RecordSamples> lower_{};
    HostSampleRecord record_{};
    ProgrammeTimeline timeline_;
    size_t next_toggle_ = 0;
};

} // namespace lumora::host
