#include "frame/trail.h"

#include <algorithm>

#include "base/enum_names.h"
#include "frame/drawn_pixels.h"

namespace lumora::host {

namespace {

constexpr EnumName<Trail> TrailNames[] = {
    {Trail::Clear, "clear"},
    {Trail::Keep, "keep"},
    {Trail::Fade, "fade"},
};

} // namespace

void ApplyTrail(Trail trail, std::span<LumoraPixel> buffer) {
    ApplyTrail(trail, buffer, buffer);
}

void ApplyTrail(Trail trail, std::span<const LumoraPixel> previous, std::span<LumoraPixel> next) {
    switch (trail) {
    case Trail::Clear:
        std::fill(next.begin(), next.end(), LumoraPixel{0});
        break;
    case Trail::Keep:
        if (previous.data() != next.data()) {
            std::copy(previous.begin(), previous.end(), next.begin());
        }
        break;
    case Trail::Fade:
        // 1/2 + 1/4 of each channel; the masks stop bits running into the next channel.
        std::transform(previous.begin(), previous.end(), next.begin(), [](LumoraPixel p) {
            return ((p >> 1) & 0x007F7F7FU) + ((p >> 2) & 0x003F3F3FU);
        });
        break;
    }
}

FrameTrail::FrameTrail(Trail trail, bool find_changes)
    : trail_(trail), sparse_(trail == Trail::Clear && find_changes) {}

void FrameTrail::Prepare(std::span<const LumoraPixel> previous, std::span<LumoraPixel> next) const {
    // A Clear buffer is black already: new, or back through Return. The frame before's buffer
    // is only read here, while the outputs may be reading it too.
    if (trail_ != Trail::Clear && !previous.empty()) {
        ApplyTrail(trail_, previous, next);
    }
}

bool FrameTrail::FindChanges(std::span<const LumoraPixel> drawn) {
    if (!sparse_) {
        return false;
    }
    now_.clear();
    FindDrawnPixels(drawn, now_);
    return !first_;
}

void FrameTrail::Return(std::span<LumoraPixel> drawn) {
    if (sparse_) {
        EraseDrawnPixels(drawn, now_);
        before_.swap(now_);
    } else if (trail_ == Trail::Clear) {
        std::fill(drawn.begin(), drawn.end(), LumoraPixel{0});
    }
    first_ = false;
}

std::optional<Trail> TrailFromName(std::string_view name) {
    return EnumFromName<Trail>(TrailNames, name);
}

std::string_view TrailName(Trail trail) {
    return NameOf<Trail>(TrailNames, trail);
}

} // namespace lumora::host
