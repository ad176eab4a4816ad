// Which two channels of a sound the traces show, for every front end alike: the front left on
// the upper trace and the front right on the lower one, found by their positions wherever they
// are in the layout; where the layout names no such position, the first channel and the second
// stand in for them; a mono sound feeds both traces. Each front end turns its own layout (the
// FFmpeg libraries', GStreamer's, OBS's) into positions, one per channel.
#pragma once

#include <cstddef>
#include <span>

namespace lumora::host {

enum class ChannelPosition {
    Unnamed, // the layout says nothing of where this channel plays
    FrontLeft,
    FrontRight,
    Other, // any other named position: centre, surround, low frequencies, ...
};

struct TracedChannels {
    int upper = 0; // index of the channel on the upper trace
    int lower = 0; // and on the lower one
};

inline TracedChannels ChooseTracedChannels(std::span<const ChannelPosition> positions) {
    TracedChannels chosen;
    if (positions.size() < 2) {
        return chosen;
    }
    chosen.lower = 1;
    bool left = false;
    bool right = false;
    for (size_t c = 0; c < positions.size(); ++c) {
        if (positions[c] == ChannelPosition::FrontLeft && !left) {
            chosen.upper = static_cast<int>(c);
            left = true;
        } else if (positions[c] == ChannelPosition::FrontRight && !right) {
            chosen.lower = static_cast<int>(c);
            right = true;
        }
    }
    return chosen;
}

} // namespace lumora::host
