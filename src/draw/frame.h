// One DrawFrame call's borrowed buffer and samples, as the effects see them.
#pragma once

#include <cstdint>

#include "lumora/plugin.h"

namespace lumora {

struct Frame {
    LumoraPixel* Pixels;
    int32_t Width;
    int32_t Height;
    int32_t Pitch;
    const HostSampleRecord* Record;
};

// Whether every mark of the frame lands inside the Height x Pitch pixels the host lends. A frame
// with no columns is always drawable (it writes nothing); otherwise the buffer and the record must
// be there, the buffer's index range must fit 31 bits, and the rows must leave room for the marks'
// reach: with Pitch = Width the last column wraps into the next two rows, so it needs Height >= 5.
inline bool IsDrawable(const Frame& frame) {
    if (frame.Width <= 0) {
        return true;
    }
    if (frame.Pixels == nullptr || frame.Record == nullptr) {
        return false;
    }
    if (int64_t{frame.Height} * frame.Pitch > INT32_MAX) {
        return false;
    }
    return (frame.Pitch > frame.Width && frame.Height >= 3) ||
           (frame.Pitch == frame.Width && frame.Height >= 5);
}

} // namespace lumora
