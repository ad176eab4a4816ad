// Which of OBS's planes of sound the two traces show. OBS hands every source's sound to a capture
// callback as planar float in its output layout, whose channels of two and more start with the
// front left and right (mono is the front centre alone); the traces take them as lumora takes a
// file's (base/traced_channels.h). A muted source, or a block without those planes, is silence:
// flat traces.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/traced_channels.h"

namespace lumora::obs {

struct TracePlanes {
    const float* upper = nullptr; // null: silence
    const float* lower = nullptr;
};

// The first positions of OBS's layouts: of two channels and more, those after the front left and
// right are never traced, so they need no name here.
inline constexpr host::ChannelPosition ObsFirstPositions[] = {host::ChannelPosition::FrontLeft,
                                                              host::ChannelPosition::FrontRight};

inline TracePlanes PlanesOf(const uint8_t* const* planes, size_t channels, bool muted) {
    if (muted || planes == nullptr || channels == 0) {
        return {};
    }
    const host::TracedChannels traced = host::ChooseTracedChannels(
        std::span(ObsFirstPositions).first(std::min<size_t>(channels, 2)));
    const auto* upper = reinterpret_cast<const float*>(planes[traced.upper]);
    const auto* lower = reinterpret_cast<const float*>(planes[traced.lower]);
    if (upper == nullptr || lower == nullptr) {
        return {};
    }
    return {upper, lower};
}

} // namespace lumora::obs
