// Video through the ffmpeg program: raw frames (bgr0, which is our 0x00RRGGBB little-endian
// word) over a pipe into its standard input, the sound track muxed in from a file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame_sink.h"
#include "output_format.h"
#include "render_plan.h"

namespace lumora::host {

struct EncoderSettings {
    OutputFormat format = OutputFormat::Mp4;
    int32_t width = 0;
    int32_t height = 0;
    FrameRate fps;
    std::filesystem::path audio; // empty: no sound track
    double audio_start = 0;      // seconds into the audio file
    double duration = 0;         // seconds of sound to mux
    int crf = -1;                // -1: the codec's default below
    std::string preset = "medium";
    std::filesystem::path output;
};

inline constexpr int DefaultH264Crf = 20;
inline constexpr int DefaultVp9Crf = 32;

// The program to run, found on PATH; throws HostError when there is none.
std::filesystem::path FindFfmpeg();

// The whole command line after the program name.
std::vector<std::string> FfmpegArguments(const EncoderSettings& settings);

// Throws HostError when the codec cannot take the frame size (H.264 and VP9 in yuv420p need an
// even width and height).
void CheckEncoderSize(OutputFormat format, int32_t width, int32_t height);

class FfmpegSink final : public FrameSink {
  public:
    FfmpegSink(const std::filesystem::path& program, const EncoderSettings& settings);
    ~FfmpegSink() override;
    void Write(int64_t index, std::span<const LumoraPixel> pixels) override;
    void Finish() override;

  private:
    [[noreturn]] void Fail(const std::string& what);
    int Wait();
    std::string Messages() const;

    pid_t child_ = -1;
    int pipe_ = -1;
    int messages_ = -1;
};

} // namespace lumora::host
