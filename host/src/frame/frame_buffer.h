// The buffer the host lends DrawFrame: the plug-in may write one column either side of
// 1..Width, so each row has Width + 2 pixels and the picture is its columns 0..Width-1.
// Beside it, the sizes a picture may have and the size drawn where nobody chose one: every front
// end (the command line, the GStreamer element, the fuzz targets) reads them here.
#pragma once

#include <cstdint>

namespace lumora::host {

inline constexpr int32_t BufferPitch(int32_t width) {
    return width + 2;
}

// The sizes the module draws: a trace needs three rows (its middle row and one either side).
inline constexpr int32_t MinPictureWidth = 1;
inline constexpr int32_t MinPictureHeight = 3;
inline constexpr int32_t MaxPictureSide = 8192;
// The largest side of a picture after --scale: what the encoders and PNG writer are asked for.
inline constexpr int32_t MaxOutputSide = 16384;

// The picture drawn where nobody chose a size: lumora render's and the GStreamer element's.
inline constexpr int32_t DefaultPictureWidth = 640;
inline constexpr int32_t DefaultPictureHeight = 480;

inline constexpr bool IsPictureSize(int64_t width, int64_t height) {
    return width >= MinPictureWidth && width <= MaxPictureSide && height >= MinPictureHeight &&
           height <= MaxPictureSide;
}

} // namespace lumora::host
