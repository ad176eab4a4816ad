#include "av/av_handles.h"

#include "av/av_error.h"

namespace lumora::host {

AvFrame NewAvFrame() {
    return AvFrame(CheckAlloc(av_frame_alloc(), "cannot make a frame"));
}

AvPacket NewAvPacket() {
    return AvPacket(CheckAlloc(av_packet_alloc(), "cannot make a packet"));
}

} // namespace lumora::host
