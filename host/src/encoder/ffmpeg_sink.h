// Video through the ffmpeg program: raw frames (bgr0, which is our 0x00RRGGBB little-endian
// word) over a pipe into its standard input, the sound track muxed in from a file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "encoder/encoder_settings.h"
#include "output/frame_sink.h"

namespace lumora::host {

// The program to run, found on PATH; throws HostError when there is none.
std::filesystem::path FindFfmpeg();

// The whole command line after the program name.
std::vector<std::string> FfmpegArguments(const EncoderSettings& settings);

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
