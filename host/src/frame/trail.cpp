#include "frame/trail.h"

#include <algorithm>

#include "frame/drawn_pixels.h"
#include "frame/value_names.h"

namespace lumora::host {

void ApplyTrail(Trail trail, std::span<LumoraPixel> buffer, LumoraPixel empty) {
    ApplyTrail(trail, buffer, buffer, empty);
}

void ApplyTrail(Trail trail, std::span<const LumoraPixel> previous, std::span<LumoraPixel> next,
                LumoraPixel empty) {
    switch (trail) {
    case Trail::Clear:
        std::fill(next.begin(), next.end(), empty);
        break;
    case Trail::Keep:
        if (previous.data() != next.data()) {
            std::copy(previous.begin(), previous.end(), next.begin());
        }
        break;
    case Trail::Fade:
        if (empty == 0) {
            // 1/2 + 1/4 of each channel; the masks stop bits running into the next channel.
            std::transform(previous.begin(), previous.end(), next.begin(), [](LumoraPixel p) {
                return ((p >> 1) & 0x007F7F7FU) + ((p >> 2) & 0x003F3F3FU);
            });
        } else {
            // The same of each channel and of the opacity (the top byte turned round), so
            // EmptyPixel stays empty and a mark fades towards it.
            std::transform(previous.begin(), previous.end(), next.begin(), [empty](LumoraPixel p) {
                const LumoraPixel q = p ^ empty;
                return (((q >> 1) & 0x7F7F7F7FU) + ((q >> 2) & 0x3F3F3F3FU)) ^ empty;
            });
        }
        break;
    }
}

FrameTrail::FrameTrail(Trail trail, bool find_changes, LumoraPixel empty)
    : trail_(trail), sparse_(trail == Trail::Clear && find_changes), empty_(empty) {}

void FrameTrail::Prepare(std::span<const LumoraPixel> previous, std::span<LumoraPixel> next) const {
    // A Clear buffer is black already: new, or back through Return. The frame before's buffer
    // is only read here, while the outputs may be reading it too.
    if (trail_ != Trail::Clear && !previous.empty()) {
        ApplyTrail(trail_, previous, next, empty_);
    }
}

bool FrameTrail::FindChanges(std::span<const LumoraPixel> drawn) {
    if (!sparse_) {
        return false;
    }
    now_.clear();
    FindDrawnPixels(drawn, now_, empty_);
    return !first_;
}

void FrameTrail::Return(std::span<LumoraPixel> drawn) {
    if (sparse_) {
        EraseDrawnPixels(drawn, now_, empty_);
        before_.swap(now_);
    } else if (trail_ == Trail::Clear) {
        std::fill(drawn.begin(), drawn.end(), empty_);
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
