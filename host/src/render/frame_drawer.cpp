/*
 * Each Draw first applies the due toggles and reads frame k's samples, then has the driver draw
 * from them; k must not go back, as only Start rewinds the toggle cursor.
 */
#include "render/frame_drawer.h"

namespace lumora::host {

// Keeps references to audio and plan, so both must outlive the drawer.
FrameDrawer::FrameDrawer(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan)
    : audio_(audio), plan_(plan), driver_(plugin, plan.mapping) {}

void FrameDrawer::Start() {
    driver_.Start();
    next_toggle_ = 0;
}

void FrameDrawer::Catch(int64_t k) {
    // Sorted entries may repeat: with {3, 3, 5}, frame 3 toggles twice, frame 5 once.
    while (next_toggle_ < plan_.toggle_before.size() && plan_.toggle_before[next_toggle_] <= k) {
        driver_.Toggle();
        ++next_toggle_;
    }
    audio_.Read(plan_.FrameSample(k), upper_, lower_);
}

ProgrammeFrame FrameDrawer::Draw(int64_t k, FrameTrail& trail, std::span<LumoraPixel> buffer) {
    Catch(k);
    return driver_.Draw(trail, upper_, lower_, buffer, plan_.width, plan_.height);
}

ProgrammeFrame FrameDrawer::Draw(int64_t k, const FrameTrail& trail,
                                 std::span<const LumoraPixel> previous,
                                 std::span<LumoraPixel> next) {
    Catch(k);
    return driver_.Draw(trail, previous, next, upper_, lower_, plan_.width, plan_.height);
}

} // namespace lumora::host
