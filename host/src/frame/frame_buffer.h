// The buffer the host lends DrawFrame: the plug-in may write one column either side of
// 1..Width, so each row has Width + 2 pixels and the picture is its columns 0..Width-1.
#pragma once

#include <cstdint>

namespace lumora::host {

inline int32_t BufferPitch(int32_t width) {
    return width + 2;
}

// The picture drawn where nobody chose a size: lumora render's and the GStreamer element's.
inline constexpr int32_t DefaultPictureWidth = 640;
inline constexpr int32_t DefaultPictureHeight = 480;

} // namespace lumora::host
