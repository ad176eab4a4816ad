#include "stream/flv_clock.h"

namespace lumora::host {

namespace {

constexpr size_t FileHeader = 13;          // "FLV", version, flags, header size, PreviousTagSize0
constexpr size_t TagHeader = 11;           // type, size (3), timestamp (3 + 1), stream id (3)
constexpr size_t TopByte = 7;              // the timestamp's bits 24 to 31
constexpr size_t PreviousTagSize = 4;      // after each tag
constexpr int64_t Turn = int64_t{1} << 31; // where the muxer's timestamps fall back to 0

} // namespace

void FlvClock::Restart() {
    skip_ = FileHeader;
    have_ = 0;
}

int64_t FlvClock::Unwrap(uint32_t low) {
    int64_t full = (last_ & ~(Turn - 1)) + low;
    if (full < last_ - Turn / 2) {
        full += Turn;
    } else if (full > last_ + Turn / 2 && full >= Turn) {
        full -= Turn;
    }
    last_ = full;
    return full;
}

void FlvClock::Rewrite(uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        if (skip_ > 0) {
            const size_t step = skip_ < size - i ? skip_ : size - i;
            i += step;
            skip_ -= step;
            continue;
        }
        header_[have_] = data[i];
        if (have_ == TopByte) {
            const uint32_t low = static_cast<uint32_t>(header_[4]) << 16 |
                                 static_cast<uint32_t>(header_[5]) << 8 | header_[6] |
                                 static_cast<uint32_t>(header_[7] & 0x7F) << 24;
            // Bits 24 to 31 of the timestamp, which RTMP carries as 32 bits that wrap.
            data[i] = static_cast<uint8_t>(Unwrap(low) >> 24);
        }
        ++have_;
        ++i;
        if (have_ == TagHeader) {
            const size_t body = static_cast<size_t>(header_[1]) << 16 |
                                static_cast<size_t>(header_[2]) << 8 | header_[3];
            skip_ = body + PreviousTagSize;
            have_ = 0;
        }
    }
}

} // namespace lumora::host
