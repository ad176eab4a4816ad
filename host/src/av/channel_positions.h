// The positions of an FFmpeg channel layout's channels, and the two the traces show
// (base/traced_channels.h).
#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <vector>

#include "base/traced_channels.h"

namespace lumora::host {

// One position a channel; all Unnamed for a layout of unspecified order.
std::vector<ChannelPosition> ChannelPositions(const AVChannelLayout& layout);

inline TracedChannels TracedChannelsOf(const AVChannelLayout& layout) {
    return ChooseTracedChannels(ChannelPositions(layout));
}

} // namespace lumora::host
