// The timestamps of an FLV byte stream on its way to an RTMP server, made whole. An FLV tag's
// timestamp is 24 bits and a top byte; the FLV muxer writes only 31 bits of it (a signed
// number), so at 2^31 ms (24.8 days into a show) its timestamps fall back to 0 and a viewer
// sees the show jump 24.8 days ahead. RTMP's timestamps are 32 bits that wrap at 2^32 ms (49.7
// days), and servers and players follow them across the wrap. FlvClock rewrites each tag's top
// byte, as the bytes go by, to the 32 bits of the timestamp counted on from the ones before it,
// so that the stream's time wraps only where RTMP's does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora::host {

class FlvClock {
  public:
    // near: about the first timestamp, in ms, with all its bits.
    explicit FlvClock(int64_t near = 0) : last_(near) {}
    // A new connection: its FLV stream starts with the file's header. The clock goes on from
    // the last connection's timestamps.
    void Restart();
    // The next bytes of the stream, changed in place.
    void Rewrite(uint8_t* data, size_t size);

  private:
    // The timestamp of a tag from its low 31 bits: the one nearest the last.
    int64_t Unwrap(uint32_t low);

    size_t skip_ = 13; // bytes to let by: the file's header and the first previous-tag size
    uint8_t header_[11] = {};
    size_t have_ = 0; // bytes of a tag's header seen
    int64_t last_;
};

} // namespace lumora::host
