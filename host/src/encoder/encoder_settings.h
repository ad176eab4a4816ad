// What a render asks of its video encoder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "frame/frame_rate.h"
#include "output/output_format.h"

namespace lumora::host {

inline constexpr int MaxCrf = 63; // --crf takes 0..MaxCrf
inline constexpr int DefaultH264Crf = 20;
inline constexpr int DefaultVp9Crf = 32;
// VP9 codes the alpha channel with the picture's settings; at this quality the clear and opaque
// pixels beside the thin marks stay within 2 of 0 and 255.
inline constexpr int DefaultVp9AlphaCrf = 20;
inline constexpr const char* DefaultH264Preset = "medium";
// The H.264 encoder's presets, fastest first (checked before anything runs: the encoder itself
// would print its complaint straight to stderr).
inline constexpr const char* H264Presets[] = {"ultrafast", "superfast", "veryfast", "faster",
                                              "fast",      "medium",    "slow",     "slower",
                                              "veryslow",  "placebo"};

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
    std::filesystem::path output; // the file to write (the output's temporary name)
    std::string name;             // the output's name in messages
    // The picture's top byte is its opacity and the video keeps it: VP9 in yuva420p, ProRes 4444
    // in yuva444p10le.
    bool alpha = false;
};

// Throws HostError when preset is not one of H264Presets.
void CheckH264Preset(const std::string& preset);

// Throws HostError when the codec cannot take the frame size (H.264 and VP9 in yuv420p need an
// even width and height).
void CheckEncoderSize(OutputFormat format, int32_t width, int32_t height);

} // namespace lumora::host
