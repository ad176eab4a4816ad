// What a render asks of its video encoder, whichever program or library does the encoding.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "frame/frame_rate.h"
#include "output/output_format.h"

namespace lumora::host {

inline constexpr int DefaultH264Crf = 20;
inline constexpr int DefaultVp9Crf = 32;
inline constexpr const char* DefaultH264Preset = "medium";

struct EncoderSettings {
    OutputFormat format = OutputFormat::Mp4;
    int32_t width = 0;
    int32_t height = 0;
    FrameRate fps;
    std::filesystem::path audio; // empty: no sound track
    double audio_start = 0;      // seconds into the audio file
    double duration = 0;         // seconds of sound to mux
    std::optional<int> crf;      // none: DefaultH264Crf or DefaultVp9Crf
    std::string preset = DefaultH264Preset;
    std::filesystem::path output;
};

// Throws HostError when the codec cannot take the frame size (H.264 and VP9 in yuv420p need an
// even width and height).
void CheckEncoderSize(OutputFormat format, int32_t width, int32_t height);

} // namespace lumora::host
