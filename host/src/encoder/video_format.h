// What each video output format is written with: one row per format, the container the muxer
// writes and the encoder the pictures go through.
#pragma once

#include "output/output_format.h"

namespace lumora::host {

struct VideoFormat {
    OutputFormat format;
    const char* container; // the muxer's name
    const char* encoder;   // the video encoder's name
};

inline constexpr VideoFormat VideoFormats[] = {
    {OutputFormat::Mp4, "mp4", "libx264"},      {OutputFormat::Mkv, "matroska", "libx264"},
    {OutputFormat::Webm, "webm", "libvpx-vp9"}, {OutputFormat::Mov, "mov", "prores_ks"},
    {OutputFormat::Gif, "gif", "gif"},
};

// Whether the format is a video: whether it has a row.
bool IsVideo(OutputFormat format);
// The row of a video format; HostError for one that is not video.
const VideoFormat& VideoFormatOf(OutputFormat format);

} // namespace lumora::host
