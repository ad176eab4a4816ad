#include "frame/trail.h"

#include <algorithm>

#include "frame/drawn_pixels.h"
#include "frame/frame_buffer.h"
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

FrameTrail::FrameTrail(Trail trail, LumoraPixel empty, bool sparse)
    : trail_(trail), empty_(empty), sparse_(sparse) {}

void FrameTrail::Set(Trail trail) {
    if (trail != trail_ && state_ == State::Marks) {
        state_ = State::Unknown; // the marks of a clear frame may now pile up or fade
    }
    trail_ = trail;
}

void FrameTrail::Prepare(std::span<LumoraPixel> buffer) {
    if (trail_ != Trail::Clear) {
        ApplyTrail(trail_, buffer, empty_);
        if (state_ != State::Empty) {
            state_ = State::Unknown; // an empty buffer stays empty
        }
        return;
    }
    if (state_ == State::Marks && sparse_) {
        EraseMarks(marks_, buffer, empty_);
    } else if (state_ != State::Empty) {
        std::fill(buffer.begin(), buffer.end(), empty_);
    }
    state_ = State::Empty;
}

void FrameTrail::Drawn(const FrameMarks* marks) {
    if (state_ == State::Empty && marks != nullptr) {
        marks_ = *marks;
        state_ = State::Marks;
    } else {
        state_ = State::Unknown;
    }
}

void FrameTrail::Restart() {
    state_ = State::Empty;
}

void FrameTrail::Prepare(std::span<const LumoraPixel> previous, std::span<LumoraPixel> next) const {
    // A Clear buffer is empty already: new, or back through Return. The frame before's buffer
    // is only read here, while the outputs may be reading it too.
    if (trail_ != Trail::Clear && !previous.empty()) {
        ApplyTrail(trail_, previous, next, empty_);
    }
}

bool FrameTrail::FindChanges(std::span<const LumoraPixel> drawn, int32_t width,
                             const FrameMarks* marks) {
    if (!sparse_ || trail_ != Trail::Clear) {
        return false;
    }
    before_.swap(now_);
    now_.clear();
    if (marks != nullptr) {
        AppendMarkPlaces(*marks, now_);
        scanned_pitch_ = 0;
    } else {
        scanned_pitch_ = static_cast<size_t>(BufferPitch(width));
        FindDrawnPixels(drawn, scanned_pitch_, now_, empty_);
    }
    const bool known = !first_;
    first_ = false;
    return known;
}

void FrameTrail::Return(std::span<LumoraPixel> drawn, const FrameMarks* marks) {
    if (trail_ != Trail::Clear) {
        return;
    }
    if (sparse_ && marks != nullptr) {
        EraseMarks(*marks, drawn, empty_);
    } else if (sparse_ && scanned_pitch_ != 0) {
        EraseDrawnPixels(drawn, scanned_pitch_, now_, empty_);
        scanned_pitch_ = 0;
    } else {
        std::fill(drawn.begin(), drawn.end(), empty_);
    }
}

std::optional<Trail> TrailFromName(std::string_view name) {
    return EnumFromName<Trail>(TrailNames, name);
}

std::string_view TrailName(Trail trail) {
    return NameOf<Trail>(TrailNames, trail);
}

} // namespace lumora::host
