#include "band_strips.h"

#include <algorithm>

namespace lumora::obs {

namespace {

// Frames after which nothing the trail does changes a strip the marks no longer reach.
int32_t HeldFrames(host::Trail trail) {
    switch (trail) {
    case host::Trail::Clear:
        return 1;
    case host::Trail::Fade:
        return BandStrips::FadeFrames;
    case host::Trail::Keep:
        break;
    }
    return 0;
}

} // namespace

void BandStrips::Reset(int32_t height) {
    height_ = height;
    band_ = MarkRows(height);
    strips_.assign(static_cast<size_t>((band_.count + StripRows - 1) / StripRows), Strip{});
    reset_ = true;
}

RowSpan BandStrips::Rows(int32_t i) const {
    const int32_t first = band_.first + i * StripRows;
    return {first, std::min(StripRows, band_.first + band_.count - first)};
}

bool BandStrips::Holds(int32_t i, host::Trail trail) const {
    return reset_ || strips_[static_cast<size_t>(i)].since < HeldFrames(trail);
}

void BandStrips::Reach(int32_t row) {
    const int32_t at = row - band_.first;
    if (at >= 0 && at < band_.count) {
        strips_[static_cast<size_t>(at / StripRows)].reached = true;
    }
}

void BandStrips::Drawn(const HostSampleRecord& record, host::Trail trail) {
    for (Strip& strip : strips_) {
        strip.reached = false;
    }
    // Every column reads one of the first 256 bytes of each trace; a mark spans its row and
    // the rows either side.
    for (int i = 0; i < 256; ++i) {
        const int32_t upper = LumoraUpperTraceRow(height_, record.Samples[0][i]);
        const int32_t lower = LumoraLowerTraceRow(height_, record.Samples[1][i]);
        for (const int32_t row : {upper - 1, upper, upper + 1, lower - 1, lower, lower + 1}) {
            Reach(row);
        }
    }
    const int32_t held = HeldFrames(trail);
    for (Strip& strip : strips_) {
        strip.changed = reset_ || strip.reached || strip.since < held;
        strip.since = strip.reached ? 0 : std::min(strip.since + 1, held + 1);
    }
    reset_ = false;
}

} // namespace lumora::obs
