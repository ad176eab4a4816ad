// The video encoder of each output format, opened with the render's settings: H.264 (libx264,
// --preset and --crf) for MP4 and Matroska, VP9 (libvpx) for WebM, both yuv420p; GIF takes
// paletted frames.
#pragma once

#include "av/av_handles.h"
#include "encoder/encoder_settings.h"

namespace lumora::host {

// Throws HostError when the library lacks the encoder or refuses the settings.
AvCodec OpenVideoEncoder(const EncoderSettings& settings, bool global_header);

// An encoder by name, or HostError naming what is missing.
const AVCodec* FindEncoder(const char* name);

} // namespace lumora::host
