/*
 * Turns samples into bytes in record_, has the module draw from that record and then counts the
 * frame in the timeline, so that show and count move on together.
 */
#include "frame/frame_step.h"

#include "frame/frame_buffer.h"

namespace lumora::host {

// The descriptor is kept by reference, so it must outlive this object.
FrameStep::FrameStep(const PluginDescriptor& plugin, SampleMapping mapping)
    : plugin_(plugin), mapping_(mapping) {}

void FrameStep::Start() {
    plugin_.ResetShow();
    timeline_ = ProgrammeTimeline{};
}

// Without ToggleMode neither side switches, so the count still matches the module's programme.
void FrameStep::Toggle() {
    if (CanToggle()) {
        plugin_.ToggleMode();
        timeline_.Toggle();
    }
}

ProgrammeFrame FrameStep::Draw(std::span<const float> upper, std::span<const float> lower,
                               LumoraPixel* buffer, int32_t width, int32_t height) {
    return Draw(upper, lower, buffer, width, height, BufferPitch(width));
}

ProgrammeFrame FrameStep::Draw(std::span<const float> upper, std::span<const float> lower,
                               LumoraPixel* buffer, int32_t width, int32_t height, int32_t pitch) {
    FillSampleRecord(record_, upper, lower, mapping_);
    plugin_.DrawFrame(buffer, width, height, pitch, &record_);
    return timeline_.Advance();
}

} // namespace lumora::host
