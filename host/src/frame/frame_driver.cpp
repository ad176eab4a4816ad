/*
 * Runs the show through one FrameStep and remembers which programme it is in, so a front end
 * states the settings it wants instead of counting toggles. Follow comes before a frame and starts
 * the show if needed; Draw does not start it. The two Draw overloads given a trail let it prepare
 * the buffer before the step draws.
 */
#include "frame/frame_driver.h"

#include <cfenv>

namespace lumora::host {

FrameDriver::FrameDriver(const PluginDescriptor& plugin, SampleMapping mapping)
    : step_(plugin, mapping) {}

void FrameDriver::Start() {
    // ResetShow sets the show's mode on this thread; whatever else runs on it goes on in its own.
    std::fenv_t caller{};
    std::fegetenv(&caller);
    step_.Start();
    std::fesetenv(&caller);
    started_ = true;
    // A restart drops any earlier toggle, so the next Follow asking for Palette toggles again.
    shown_ = Programme::Cycling;
}

void FrameDriver::Toggle() {
    if (CanToggle()) {
        step_.Toggle();
        shown_ = shown_ == Programme::Cycling ? Programme::Palette : Programme::Cycling;
    }
}

bool FrameDriver::Follow(const ShowSettings& settings, FrameTrail* trail) {
    step_.SetMapping(settings.mapping);
    if (!started_) {
        Start();
    }
    if (trail != nullptr) {
        trail->Set(settings.trail);
    }
    if (settings.programme != shown_) {
        if (!CanToggle()) {
            return false;
        }
        Toggle();
    }
    return true;
}

ProgrammeFrame FrameDriver::Draw(FrameTrail& trail, std::span<const float> upper,
                                 std::span<const float> lower, std::span<LumoraPixel> buffer,
                                 int32_t width, int32_t height) {
    trail.Prepare(buffer);
    const ProgrammeFrame drawn = step_.Draw(upper, lower, buffer.data(), width, height);
    // Taken after the step has drawn: Marks reads the last Draw's record, and any sooner would
    // give the trail the previous frame's places.
    const FrameMarks marks = Marks(width, height);
    trail.Drawn(&marks);
    return drawn;
}

ProgrammeFrame FrameDriver::Draw(const FrameTrail& trail, std::span<const LumoraPixel> previous,
                                 std::span<LumoraPixel> next, std::span<const float> upper,
                                 std::span<const float> lower, int32_t width, int32_t height) {
    // The trail is const here; HandOut later passes it this frame's marks.
    trail.Prepare(previous, next);
    return step_.Draw(upper, lower, next.data(), width, height);
}

ProgrammeFrame FrameDriver::Draw(std::span<const float> upper, std::span<const float> lower,
                                 LumoraPixel* buffer, int32_t width, int32_t height,
                                 int32_t pitch) {
    return step_.Draw(upper, lower, buffer, width, height, pitch);
}

} // namespace lumora::host
