// The buffer the host lends DrawFrame: the plug-in may write one column either side of
// 1..Width, so each row has Width + 2 pixels and the picture is its columns 0..Width-1.
#pragma once

#include <cstdint>

namespace lumora::host {

inline int32_t BufferPitch(int32_t width) {
    return width + 2;
}

} // namespace lumora::host
