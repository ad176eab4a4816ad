// FLV tags on their way to an RTMP server, their timestamps as the muxer writes them (31 bits:
// back to 0 at 2^31 ms), handed over in pieces of every size from 1 byte to more than a tag, as
// the writer's buffer cuts them: every tag's timestamp must come out whole (its 32nd bit again,
// wrapping at 2^32 ms as RTMP's), its body untouched.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "stream/flv_clock.h"

namespace lumora::host {
namespace {

constexpr size_t FileHeader = 13;

struct Tag {
    int64_t ms; // the show's time
    size_t body;
};

// The bytes the muxer writes: a file header, then each tag with its timestamp's low 31 bits.
std::vector<uint8_t> Stream(const std::vector<Tag>& tags) {
    std::vector<uint8_t> out = {'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
    for (const Tag& tag : tags) {
        const auto ts = static_cast<uint32_t>(tag.ms & 0x7FFFFFFF);
        const std::vector<uint8_t> header = {9,
                                             static_cast<uint8_t>(tag.body >> 16),
                                             static_cast<uint8_t>(tag.body >> 8),
                                             static_cast<uint8_t>(tag.body),
                                             static_cast<uint8_t>(ts >> 16),
                                             static_cast<uint8_t>(ts >> 8),
                                             static_cast<uint8_t>(ts),
                                             static_cast<uint8_t>(ts >> 24),
                                             0,
                                             0,
                                             0};
        out.insert(out.end(), header.begin(), header.end());
        // A body that looks like headers, and the previous tag's size.
        for (size_t i = 0; i < tag.body + 4; ++i) {
            out.push_back(static_cast<uint8_t>(0x80 | (i % 7)));
        }
    }
    return out;
}

TEST(FlvClockTest, TimestampsComeOutWholeHoweverTheBytesAreCut) {
    // Across 2^31 ms (FLV's sign) and 2^32 ms (RTMP's wrap), sound and picture interleaved a
    // little out of order.
    for (const int64_t start : {(int64_t{1} << 31) - 100, (int64_t{1} << 32) - 100}) {
        std::vector<Tag> tags;
        for (int64_t t = 0; t < 200; t += 7) {
            tags.push_back({start + t, static_cast<size_t>(3 + t % 40)});
            tags.push_back({start + t - 3, 5});
        }
        const std::vector<uint8_t> written = Stream(tags);
        for (size_t piece = 1; piece <= 70; ++piece) {
            std::vector<uint8_t> bytes = written;
            FlvClock clock(start);
            for (size_t at = 0; at < bytes.size(); at += piece) {
                clock.Rewrite(bytes.data() + at, std::min(piece, bytes.size() - at));
            }
            size_t at = FileHeader;
            for (const Tag& tag : tags) {
                const uint32_t ts = static_cast<uint32_t>(bytes[at + 4]) << 16 |
                                    static_cast<uint32_t>(bytes[at + 5]) << 8 | bytes[at + 6] |
                                    static_cast<uint32_t>(bytes[at + 7]) << 24;
                ASSERT_EQ(ts, static_cast<uint32_t>(tag.ms))
                    << "from " << start << " ms, in pieces of " << piece << " bytes";
                at += 11;
                for (size_t i = 0; i < tag.body + 4; ++i, ++at) {
                    ASSERT_EQ(bytes[at], 0x80 | (i % 7)) << "a body changed, pieces of " << piece;
                }
            }
        }
    }
}

} // namespace
} // namespace lumora::host
