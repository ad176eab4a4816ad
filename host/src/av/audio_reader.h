// A sound file's first audio stream, decoded frame by frame in order through libavformat and
// libavcodec. Each frame comes with the index of its first sample counted from the stream's
// start, so a reader can cut out any span of the sound. Damage is what the demuxer and the
// decoder report, never skipped: a packet the demuxer marks corrupt or cannot read, an error it
// logs as it skips a damaged part, a packet the decoder rejects, a frame it flags as concealed, a
// checksum that fails; only in containers whose timestamps count every sample exactly (WAV, W64,
// AIFF, native FLAC), samples missing between two frames; and in Ogg, what its pages state
// (OggPageCheck, walked when the file is opened): the stream is decoded up to the last good page
// and fails there. Elsewhere frames follow one another as the decoder gives them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "av/av_handles.h"
#include "av/ogg_pages.h"

namespace lumora::host {

class AvAudioReader {
  public:
    // Opens the file's first audio stream. Throws HostError "cannot decode audio <path>: ..."
    // when the file cannot be opened, holds no audio stream, or no decoder takes it.
    explicit AvAudioReader(const std::filesystem::path& path);

    // The decoder's output: sample rate, channel layout and sample format of every frame.
    const AVCodecContext& Decoder() const { return *decoder_; }

    // Samples per channel that the file says the stream holds, at the decoder's rate; -1 when
    // it does not say (or only guesses from its size and bit rate, as for raw ADTS or MP3, or
    // says it of its last part only, as a chained Ogg file).
    int64_t DeclaredLength() const;

    // Whether the stream's timestamps place every packet on its exact sample, so that a frame
    // after a seek knows its first sample exactly (false in containers that count milliseconds,
    // and in Ogg, whose per-packet times are estimates).
    bool ExactTimestamps() const;

    // Samples the decoder needs before a point to give that point's samples as a decode from the
    // start would (the codec's own preroll, at least `least`).
    int64_t Preroll(int64_t least) const;

    // Moves so that the next frames start at or before `seconds` from the stream's start (the
    // first frame may begin earlier: the caller drops what it does not need). Decoding errors
    // are tolerated for the first few packets after it, while the decoder settles.
    void Seek(double seconds);

    // The next decoded frame into `frame` and the index of its first sample into `first`;
    // false at the end of the stream. Throws HostError when the file is damaged.
    bool Next(AVFrame& frame, int64_t& first);

  private:
    bool Receive(AVFrame& frame, int64_t& first);
    void Feed();
    std::string DamagedAt() const;
    [[noreturn]] void Damaged(const std::string& what) const;
    void Damaged(int code) const; // throws, with the library's text for code

    std::filesystem::path path_;
    AvInput input_;                       // its logged errors counted
    std::optional<OggDamage> ogg_damage_; // in an Ogg file: where its pages are damaged
    AvCodec decoder_;
    AvPacket packet_ = NewAvPacket();
    int stream_ = -1;
    int64_t origin_ = AV_NOPTS_VALUE; // the first frame's timestamp: sample 0
    int64_t next_first_ = 0;          // where the next frame starts; -1 after a seek

    int settling_ = 0;       // packets after a seek whose errors are forgiven
    int demuxer_errors_ = 0; // the errors the demuxer has logged, each one damage
    bool draining_ = false;
};

} // namespace lumora::host
