/*
 * Opens one H.264 and one AAC encoder, feeds them pictures and samples, and hands their packets to
 * a callback. EncodeFrame and EncodeSoundFrame each stamp a reused AVFrame, send it and call
 * Drain, so the callback runs inside those calls, on the caller's thread. Sound of any length is
 * cut into whole AAC frames through waiting_, and sound_pts_ counts the samples sent. Flush must
 * come last: an encoder that was sent a null frame takes no more.
 */
#include "stream/live_encoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <climits>

#include "av/av_error.h"
#include "encoder/video_codec.h"

namespace lumora::host {

namespace {

constexpr int64_t SoundBitrate = 160'000;

void SetOption(AVCodecContext& encoder, const char* name, const std::string& value) {
    CheckAv(av_opt_set(encoder.priv_data, name, value.c_str(), 0),
            std::string("cannot set ") + name + " " + value + " on the " + encoder.codec->name +
                " encoder");
}

AvCodec OpenVideo(const LiveSettings& settings) {
    QuietAvLog();
    const AVCodec* codec = FindEncoder("libx264");
    AvCodec encoder(CheckAlloc(avcodec_alloc_context3(codec), "cannot open a video encoder"));
    AVCodecContext& e = *encoder;
    e.width = settings.width;
    e.height = settings.height;
    av_reduce(&e.framerate.num, &e.framerate.den, settings.fps.num, settings.fps.den, INT_MAX);
    // One tick is one frame, so a frame's index serves directly as its timestamp: at 30 fps, index
    // 90 is second 3.
    e.time_base = av_inv_q(e.framerate);
    e.pix_fmt = AV_PIX_FMT_YUV420P;
    e.color_range = AVCOL_RANGE_MPEG;
    e.colorspace = AVCOL_SPC_SMPTE170M;
    // Puts the codec's set-up in extradata, from where the outputs copy it into their container
    // headers.
    e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    e.thread_count = 0;
    e.bit_rate = settings.bitrate;
    e.rc_max_rate = settings.bitrate;
    // Two seconds' worth of bits: at 6,000,000 bits a second the buffer is 12,000,000 bits.
    e.rc_buffer_size = static_cast<int>(2 * settings.bitrate);
    e.gop_size = settings.keyframe_frames;
    // Smallest and largest distance are the same, which keeps the regular key frames on a fixed
    // interval.
    e.keyint_min = settings.keyframe_frames;
    SetOption(e, "preset", settings.preset);
    // Key frames on the interval only; the set-up before each, for viewers joining midway.
    SetOption(e, "x264-params", "scenecut=0:repeat-headers=1");
    CheckAv(avcodec_open2(&e, codec, nullptr), "cannot open the libx264 encoder");
    return encoder;
}

AvCodec OpenSound(const LiveSettings& settings) {
    const AVCodec* codec = FindEncoder("aac");
    AvCodec encoder(CheckAlloc(avcodec_alloc_context3(codec), "cannot open the AAC encoder"));
    AVCodecContext& e = *encoder;
    e.sample_fmt = AV_SAMPLE_FMT_FLTP;
    e.sample_rate = settings.sample_rate;
    e.time_base = {1, settings.sample_rate};
    e.bit_rate = SoundBitrate;
    e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    CheckAv(av_channel_layout_copy(&e.ch_layout, &stereo), "cannot open the AAC encoder");
    CheckAv(avcodec_open2(&e, codec, nullptr), "cannot open the AAC encoder");
    return encoder;
}

} // namespace

LiveEncoder::LiveEncoder(const LiveSettings& settings, PacketOut out)
    : out_(std::move(out)), video_(OpenVideo(settings)), audio_(OpenSound(settings)),
      sound_pts_(settings.first_sample) {
    picture_ = NewAvFrame();
    picture_->format = AV_PIX_FMT_YUV420P;
    picture_->width = settings.width;
    picture_->height = settings.height;
    CheckAv(av_frame_get_buffer(picture_.get(), 0), "cannot make a picture for the encoder");
    sound_ = NewAvFrame();
    sound_->format = AV_SAMPLE_FMT_FLTP;
    // The encoder sets frame_size when it is opened, so audio_ has to be open before this frame is
    // sized.
    sound_->nb_samples = audio_->frame_size;
    sound_->sample_rate = settings.sample_rate;
    CheckAv(av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout),
            "cannot make sound for the encoder");
    CheckAv(av_frame_get_buffer(sound_.get(), 0), "cannot make sound for the encoder");
}

void LiveEncoder::EncodeFrame(int64_t index, const PictureView& picture,
                              const PictureChanges* changes, bool key) {
    // The encoder may still hold a reference to the last picture's buffers; writing into them
    // would change a frame it has not finished with.
    CheckAv(av_frame_make_writable(picture_.get()), "cannot make a picture for the encoder");
    const Yuv420Planes planes{picture_->data[0],     picture_->data[1],     picture_->data[2],
                              picture_->linesize[0], picture_->linesize[1], picture_->linesize[2]};
    converter_.Convert(picture, changes, planes);
    picture_->pts = index;
    // The frame is reused, so the type is set back to NONE each time; otherwise one forced key
    // frame would make every later one a key frame too.
    picture_->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    CheckAv(avcodec_send_frame(video_.get(), picture_.get()), "the libx264 encoder failed");
    Drain(*video_, LiveStream::Video);
}

void LiveEncoder::EncodeSound(std::span<const float> stereo) {
    // With a frame size of 1024, 1500 new samples per channel make one frame and leave 476 (952
    // floats) at the front for the next call.
    waiting_.insert(waiting_.end(), stereo.begin(), stereo.end());
    const auto whole = static_cast<size_t>(2 * audio_->frame_size);
    size_t used = 0;
    while (waiting_.size() - used >= whole) {
        CheckAv(av_frame_make_writable(sound_.get()), "cannot make sound for the encoder");
        auto* left = reinterpret_cast<float*>(sound_->data[0]);
        auto* right = reinterpret_cast<float*>(sound_->data[1]);
        for (int i = 0; i < audio_->frame_size; ++i) {
            left[i] = waiting_[used + 2 * static_cast<size_t>(i)];
            right[i] = waiting_[used + 2 * static_cast<size_t>(i) + 1];
        }
        used += whole;
        EncodeSoundFrame(audio_->frame_size);
    }
    // Removed once after the loop, so the rest is moved down a single time however many frames
    // were made.
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<ptrdiff_t>(used));
}

void LiveEncoder::EncodeSoundFrame(int samples) {
    sound_->nb_samples = samples;
    sound_->pts = sound_pts_;
    // Timestamps come from the count of samples sent, not from a clock, so consecutive AAC frames
    // join without gap or overlap.
    sound_pts_ += samples;
    CheckAv(avcodec_send_frame(audio_.get(), sound_.get()), "the AAC encoder failed");
    Drain(*audio_, LiveStream::Audio);
}

void LiveEncoder::Flush() {
    CheckAv(avcodec_send_frame(video_.get(), nullptr), "the libx264 encoder failed");
    Drain(*video_, LiveStream::Video);
    CheckAv(avcodec_send_frame(audio_.get(), nullptr), "the AAC encoder failed");
    Drain(*audio_, LiveStream::Audio);
}

void LiveEncoder::Drain(AVCodecContext& encoder, LiveStream stream) {
    for (;;) {
        const int got = avcodec_receive_packet(&encoder, packet_.get());
        // Neither is a failure: EAGAIN means the encoder wants more input first, EOF that it was
        // flushed and has given everything.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
            return;
        }
        CheckAv(got, std::string("the ") + encoder.codec->name + " encoder failed");
        out_(*packet_, encoder, stream);
        // The callback may have taken the packet's data or left it; unref fits both and readies
        // the packet for reuse.
        av_packet_unref(packet_.get());
    }
}

} // namespace lumora::host
