// The sound of a video: a span of the input file's first audio stream, decoded, converted to
// what the format's audio encoder takes (AAC for MP4, FLAC for Matroska, Opus for WebM) and
// encoded alongside the frames, so that the file's streams stay interleaved.
#pragma once

#include <cstdint>

#include "av/audio_reader.h"
#include "av/av_handles.h"
#include "encoder/encoder_settings.h"
#include "encoder/media_file.h"

namespace lumora::host {

class SoundTrack {
  public:
    // Opens settings.audio and the encoder and adds the stream to file (before file.Start()).
    // The span is settings.duration seconds from settings.audio_start.
    SoundTrack(const EncoderSettings& settings, MediaFile& file);

    // Encodes the sound up to `seconds` into the span (less when the input ends first).
    void EncodeUntil(double seconds);
    // Encodes the rest of the span and empties the encoder.
    void Finish();

  private:
    bool Pull();
    void Convert(const uint8_t* const* input, int samples);
    void EncodeFrame(int samples);

    AvAudioReader reader_;
    EncodedStream stream_;
    AvResampler resampler_;
    AvAudioFifo fifo_;
    AvFrame decoded_ = NewAvFrame();
    AvFrame converted_ = NewAvFrame();
    int frame_size_ = 0;
    int64_t span_first_ = 0; // input samples [span_first_, span_end_)
    int64_t span_end_ = 0;
    int64_t encoded_ = 0; // output samples given to the encoder
    bool input_done_ = false;
};

} // namespace lumora::host
