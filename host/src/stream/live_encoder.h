// The one pair of encoders of a whole stream: H.264 (libx264, constant bit rate within a buffer,
// a key frame every so many frames and no others, its set-up in the stream headers and again
// before every key frame so that a viewer can join anywhere) and AAC. Frames and samples go in
// with the session's clock as their timestamps; packets come out to whoever sends them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "av/av_handles.h"
#include "frame/frame_rate.h"
#include "output/frame_sink.h"
#include "output/yuv420.h"

namespace lumora::host {

struct LiveSettings {
    int32_t width = 0;
    int32_t height = 0;
    FrameRate fps;
    int64_t bitrate = 0; // video, bits a second
    int keyframe_frames = 0;
    std::string preset;
    int sample_rate = 0;
    int64_t first_sample = 0; // the session's clock at its first sample
};

// Where packets go: the packet (timestamps in the encoder's time base) and which encoder made
// it.
enum class LiveStream { Video, Audio };
using PacketOut =
    std::function<void(AVPacket& packet, const AVCodecContext& encoder, LiveStream stream)>;

class LiveEncoder {
  public:
    // Throws HostError when an encoder is missing or refuses the settings.
    LiveEncoder(const LiveSettings& settings, PacketOut out);

    const AVCodecContext& Video() const { return *video_; }
    const AVCodecContext& Audio() const { return *audio_; }

    // Frame `index` of the session (its timestamp in frames); changes as a FrameSink's. key:
    // make it a key frame (a viewer that joins now starts from it).
    void EncodeFrame(int64_t index, const PictureView& picture, const PictureChanges* changes,
                     bool key);
    // Interleaved stereo samples, the next of the session's sound.
    void EncodeSound(std::span<const float> stereo);
    // Gives out what the encoders hold.
    void Flush();

  private:
    void Drain(AVCodecContext& encoder, LiveStream stream);
    void EncodeSoundFrame(int samples);

    PacketOut out_;
    AvCodec video_;
    AvCodec audio_;
    AvFrame picture_;
    Yuv420Converter converter_;
    AvFrame sound_;
    AvPacket packet_ = NewAvPacket();
    std::vector<float> waiting_; // interleaved samples not yet in a whole AAC frame
    int64_t sound_pts_ = 0;      // the session's sample at the next AAC frame
};

} // namespace lumora::host
