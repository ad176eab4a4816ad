// Which two channels the traces show, one rule for every front end (base/traced_channels.h),
// over the layouts sound comes in: by position, and through an FFmpeg layout's own description.
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "av/channel_positions.h"
#include "base/traced_channels.h"

namespace lumora::host {
namespace {

using P = ChannelPosition;

// A layout in FFmpeg's native order (its channels in the order of their positions' numbers).
AVChannelLayout Native(uint64_t mask) {
    AVChannelLayout layout{};
    av_channel_layout_from_mask(&layout, mask);
    return layout;
}

TEST(TracedChannelsTest, FrontLeftAndRightWhereverTheLayoutPutsThem) {
    struct Case {
        std::string_view name;
        std::vector<ChannelPosition> positions;
        int upper;
        int lower;
    };
    const Case cases[] = {
        {"mono", {P::Other}, 0, 0},
        {"mono named front left", {P::FrontLeft}, 0, 0},
        {"stereo", {P::FrontLeft, P::FrontRight}, 0, 1},
        {"5.1", {P::FrontLeft, P::FrontRight, P::Other, P::Other, P::Other, P::Other}, 0, 1},
        {"no positions", {P::Unnamed, P::Unnamed, P::Unnamed, P::Unnamed}, 0, 1},
        {"centre first", {P::Other, P::FrontRight, P::FrontLeft, P::Other}, 2, 1},
        {"right before left", {P::FrontRight, P::FrontLeft}, 1, 0},
        {"fronts last", {P::Other, P::Other, P::Other, P::FrontLeft, P::FrontRight}, 3, 4},
        {"nothing", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TracedChannels traced = ChooseTracedChannels(c.positions);
        EXPECT_EQ(traced.upper, c.upper);
        EXPECT_EQ(traced.lower, c.lower);
    }
}

TEST(TracedChannelsTest, FfmpegLayoutsGiveTheirPositions) {
    AVChannelCustom centre_first[] = {
        {AV_CHAN_FRONT_CENTER, {}, nullptr},
        {AV_CHAN_FRONT_RIGHT, {}, nullptr},
        {AV_CHAN_FRONT_LEFT, {}, nullptr},
        {AV_CHAN_LOW_FREQUENCY, {}, nullptr},
    };
    AVChannelLayout custom{};
    custom.order = AV_CHANNEL_ORDER_CUSTOM;
    custom.nb_channels = static_cast<int>(std::size(centre_first));
    custom.u.map = centre_first;
    AVChannelLayout unspecified{};
    unspecified.order = AV_CHANNEL_ORDER_UNSPEC;
    unspecified.nb_channels = 3;
    struct Case {
        std::string_view name;
        AVChannelLayout layout;
        int upper;
        int lower;
    };
    const Case cases[] = {
        {"mono", Native(AV_CH_LAYOUT_MONO), 0, 0},
        {"stereo", Native(AV_CH_LAYOUT_STEREO), 0, 1},
        {"5.1", Native(AV_CH_LAYOUT_5POINT1), 0, 1},
        {"7.1 wide", Native(AV_CH_LAYOUT_7POINT1_WIDE), 0, 1},
        {"unspecified order", unspecified, 0, 1},
        {"centre first, right before left", custom, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TracedChannels traced = TracedChannelsOf(c.layout);
        EXPECT_EQ(traced.upper, c.upper);
        EXPECT_EQ(traced.lower, c.lower);
    }
}

} // namespace
} // namespace lumora::host
