// A sound file's first audio stream, decoded frame by frame in order through libavformat and
// libavcodec. Each frame comes with the index of its first sample counted from the stream's
// start, so a reader can cut out any span of the sound.
#pragma once

#include <cstdint>
#include <filesystem>

#include "av/av_handles.h"

namespace lumora::host {

class AvAudioReader {
  public:
    // Throws HostError "cannot decode audio <path>: ..." when the file cannot be opened or holds
    // no audio stream that a decoder takes.
    explicit AvAudioReader(const std::filesystem::path& path);

    // The decoder's output: sample rate, channel layout and sample format of every frame.
    const AVCodecContext& Decoder() const { return *decoder_; }

    // Moves so that the next frames start at or before `seconds` from the stream's start (the
    // first frame may begin earlier: the caller drops what it does not need).
    void Seek(double seconds);

    // The next decoded frame into `frame` and the index of its first sample into `first`;
    // false at the end of the stream. Throws HostError when the file is damaged.
    bool Next(AVFrame& frame, int64_t& first);

  private:
    std::filesystem::path path_;
    AvInput input_;
    AvCodec decoder_;
    AvPacket packet_ = NewAvPacket();
    int stream_ = -1;
    int64_t next_first_ = 0; // where a frame without a timestamp starts
    bool draining_ = false;
};

} // namespace lumora::host
