#include "render/frame_drawer.h"

#include "frame/frame_buffer.h"
#include "sheet/contact_sheet.h"

namespace lumora::host {

FrameDrawer::FrameDrawer(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan,
                         ContactSheet* sheet)
    : plugin_(plugin), audio_(audio), plan_(plan), sheet_(sheet) {}

void FrameDrawer::Start() {
    plugin_.ResetShow();
}

void FrameDrawer::Draw(int64_t k, LumoraPixel* buffer) {
    while (next_toggle_ < plan_.toggle_before.size() && plan_.toggle_before[next_toggle_] <= k) {
        plugin_.ToggleMode();
        timeline_.Toggle();
        ++next_toggle_;
    }
    audio_.Read(plan_.FrameSample(k), upper_, lower_);
    FillSampleRecord(record_, upper_, lower_, plan_.mapping);
    const int32_t pitch = BufferPitch(plan_.width);
    plugin_.DrawFrame(buffer, plan_.width, plan_.height, pitch, &record_);
    const ProgrammeFrame drawn = timeline_.Advance();
    if (sheet_ != nullptr) {
        sheet_->Offer(drawn, k, plan_.FrameTime(k), buffer, pitch);
    }
}

} // namespace lumora::host
