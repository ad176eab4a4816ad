/*
 * Names each channel of a layout by its index, telling front left and front right from the rest.
 */
#include "av/channel_positions.h"

namespace lumora::host {

std::vector<ChannelPosition> ChannelPositions(const AVChannelLayout& layout) {
    std::vector<ChannelPosition> positions;
    for (int c = 0; c < layout.nb_channels; ++c) {
        const AVChannel channel = av_channel_layout_channel_from_index(&layout, c);
        // Stereo gives FrontLeft, FrontRight; FFmpeg's standard mono layout is one front centre
        // channel, so it gives Other, not Unnamed.
        positions.push_back(channel == AV_CHAN_FRONT_LEFT    ? ChannelPosition::FrontLeft
                            : channel == AV_CHAN_FRONT_RIGHT ? ChannelPosition::FrontRight
                            : channel == AV_CHAN_NONE || channel == AV_CHAN_UNKNOWN
                                ? ChannelPosition::Unnamed
                                : ChannelPosition::Other);
    }
    return positions;
}

} // namespace lumora::host
