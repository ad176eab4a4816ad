/*
 * Draws a render's frames in order, applying due toggles before reading each frame's audio.
 */
#include "render/frame_drawer.h"

namespace lumora::host {

FrameDrawer::FrameDrawer(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan)
    : audio_(audio), plan_(plan), step_(plugin, plan.mapping) {}

void FrameDrawer::Start() {
    step_.Start();
    next_toggle_ = 0;
}

ProgrammeFrame FrameDrawer::Draw(int64_t k, LumoraPixel* buffer) {
    // With toggles at 10, 10 and 40, frame 10 toggles twice and frame 11 not at all; the list must
    // be ascending.
    while (next_toggle_ < plan_.toggle_before.size() && plan_.toggle_before[next_toggle_] <= k) {
        step_.Toggle();
        ++next_toggle_;
    }
    audio_.Read(plan_.FrameSample(k), upper_, lower_);
    return step_.Draw(upper_, lower_, buffer, plan_.width, plan_.height);
}

} // namespace lumora::host
