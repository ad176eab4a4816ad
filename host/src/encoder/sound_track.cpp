/*
 * Decodes a span of the input's sound, resamples it and encodes it in step with the pictures. Pull
 * brings in one decoded frame, trims it to the span and passes it to Convert, which appends the
 * result to fifo_. EncodeFrame takes samples out of that queue and stamps them from encoded_.
 * EncodeUntil runs this up to a given time and can be called again with later times; Finish runs
 * it to the end and drains the encoder, so it must come last.
 */
#include "encoder/sound_track.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "av/av_error.h"
#include "base/host_error.h"
#include "encoder/video_codec.h"

namespace lumora::host {

namespace {

constexpr const char* Doing = "cannot encode the sound track";

struct SoundCodec {
    const char* name;
    int64_t bit_rate; // 0: the codec's own (lossless FLAC)
};

// Throws for a format without a sound encoder here, such as GIF, which stops the SoundTrack
// constructor before a stream is added.
SoundCodec SoundCodecOf(OutputFormat format) {
    switch (format) {
    case OutputFormat::Mp4:
    case OutputFormat::Mov:
        return {"aac", 192000};
    case OutputFormat::Mkv:
        return {"flac", 0};
    case OutputFormat::Webm:
        return {"libopus", 160000};
    default:
        break;
    }
    throw HostError("no sound track in this format");
}

// The input's own format when the encoder takes it, else the first it takes that holds as many
// bits, else its first.
AVSampleFormat ChooseSampleFormat(const AVCodec& codec, AVSampleFormat input) {
    if (codec.sample_fmts == nullptr) {
        return input;
    }
    for (const AVSampleFormat* f = codec.sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == input) {
            return input;
        }
    }
    // Width alone is compared, not planar against interleaved or integer against float: for fltp
    // input (4 bytes), an encoder listing s16 then s32 gets s32.
    for (const AVSampleFormat* f = codec.sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (av_get_bytes_per_sample(*f) >= av_get_bytes_per_sample(input)) {
            return *f;
        }
    }
    return codec.sample_fmts[0];
}

// The input's rate when the encoder takes it, else the nearest it takes above, else its highest.
int ChooseSampleRate(const AVCodec& codec, int input) {
    if (codec.supported_samplerates == nullptr) {
        return input;
    }
    int above = 0;
    int highest = 0;
    // The list ends with 0. If it holds 48000, 24000 and 16000, an input at 44100 gets 48000, and
    // one at 96000 gets 48000 too, as the highest.
    for (const int* r = codec.supported_samplerates; *r != 0; ++r) {
        if (*r == input) {
            return input;
        }
        if (*r > input && (above == 0 || *r < above)) {
            above = *r;
        }
        highest = std::max(highest, *r);
    }
    return above != 0 ? above : highest;
}

// The input's layout when the encoder takes it, else stereo (mono for a mono input).
AVChannelLayout ChooseLayout(const AVCodec& codec, const AVChannelLayout& input) {
    AVChannelLayout layout{};
    // An unspecified order carries only a channel count, so the usual layout for that count stands
    // in (two channels: stereo). The SoundTrack constructor does the same for the resampler's
    // input.
    if (input.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&layout, input.nb_channels);
    } else {
        CheckAv(av_channel_layout_copy(&layout, &input), Doing);
    }
    if (codec.ch_layouts == nullptr) {
        return layout;
    }
    for (const AVChannelLayout* l = codec.ch_layouts; l->nb_channels != 0; ++l) {
        if (av_channel_layout_compare(l, &layout) == 0) {
            return layout;
        }
    }
    // A layout may own an allocated channel map, so it is released before being overwritten.
    av_channel_layout_uninit(&layout);
    av_channel_layout_default(&layout, input.nb_channels == 1 ? 1 : 2);
    return layout;
}

// The decoder's format, rate and layout are kept where the encoder allows, so that the resampler
// has as little as possible to change.
AvCodec OpenSoundEncoder(const EncoderSettings& s, const AVCodecContext& decoder,
                         bool global_header) {
    const SoundCodec choice = SoundCodecOf(s.format);
    const AVCodec* codec = FindEncoder(choice.name);
    AvCodec encoder(CheckAlloc(avcodec_alloc_context3(codec), Doing));
    AVCodecContext& e = *encoder;
    e.sample_fmt = ChooseSampleFormat(*codec, decoder.sample_fmt);
    e.sample_rate = ChooseSampleRate(*codec, decoder.sample_rate);
    e.ch_layout = ChooseLayout(*codec, decoder.ch_layout);
    // One tick is one sample, which is why EncodeFrame can use its running sample count as the
    // timestamp.
    e.time_base = AVRational{1, e.sample_rate};
    e.bit_rate = choice.bit_rate;
    if (decoder.bits_per_raw_sample > 0 && decoder.bits_per_raw_sample <= 24) {
        e.bits_per_raw_sample = decoder.bits_per_raw_sample; // FLAC keeps the input's depth
    }
    if (global_header) {
        e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // Opening also sets the encoder's frame_size, which the SoundTrack constructor reads.
    CheckAv(avcodec_open2(&e, codec, nullptr),
            std::string("cannot open the ") + codec->name + " encoder for the sound track");
    return encoder;
}

} // namespace

// reader_ is declared before stream_, and must stay so: the encoder is chosen from the decoder
// that reader_ has opened.
SoundTrack::SoundTrack(const EncoderSettings& s, MediaFile& file)
    : reader_(s.audio),
      stream_(file, OpenSoundEncoder(s, reader_.Decoder(), file.WantsGlobalHeaders())) {
    const AVCodecContext& in = reader_.Decoder();
    const AVCodecContext& out = stream_.Encoder();
    AVChannelLayout in_layout{};
    if (in.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&in_layout, in.ch_layout.nb_channels);
    } else {
        CheckAv(av_channel_layout_copy(&in_layout, &in.ch_layout), Doing);
    }
    AVChannelLayout out_layout{};
    CheckAv(av_channel_layout_copy(&out_layout, &out.ch_layout), Doing);
    SwrContext* resampler = nullptr;
    const int made = swr_alloc_set_opts2(&resampler, &out_layout, out.sample_fmt, out.sample_rate,
                                         &in_layout, in.sample_fmt, in.sample_rate, 0, nullptr);
    // Both layouts are released before the result is checked, so a throw does not leak them.
    av_channel_layout_uninit(&in_layout);
    av_channel_layout_uninit(&out_layout);
    CheckAv(made, Doing);
    // Ownership passes to resampler_ before swr_init can fail and throw.
    resampler_.reset(resampler);
    CheckAv(swr_init(resampler), Doing);
    // An encoder that takes frames of any length reports 0; the sound then goes to it in pieces of
    // 4096 samples.
    frame_size_ = out.frame_size > 0 ? out.frame_size : 4096;
    // Four frames is only the starting room, as the queue grows when a write needs more.
    fifo_.reset(CheckAlloc(
        av_audio_fifo_alloc(out.sample_fmt, out.ch_layout.nb_channels, 4 * frame_size_), Doing));

    // The span is counted in samples at the input's rate: a start of 1.5 s and a duration of 2 s
    // at 44100 give 66150 to 154350, the end excluded.
    span_first_ = std::llround(s.audio_start * in.sample_rate);
    span_end_ = span_first_ + std::llround(s.duration * in.sample_rate);
    // Pull trims by sample position, so a seek that lands before the span costs only some extra
    // decoding.
    if (span_first_ > 0) {
        reader_.Seek(s.audio_start);
    }
}

// Decodes one more frame, keeps the part inside the span and converts it into the queue; false
// when the span is done (the converter's last samples are then in the queue too).
bool SoundTrack::Pull() {
    // Once the input is done, later calls stop here, so the converter is flushed just once.
    if (input_done_) {
        return false;
    }
    int64_t first = 0;
    if (!reader_.Next(*decoded_, first) || first >= span_end_) {
        input_done_ = true;
        Convert(nullptr, 0); // what the converter still holds
        return false;
    }
    const AVCodecContext& in = reader_.Decoder();
    // The resampler was set up once for the decoder's first format, and would misread samples laid
    // out in another way.
    if (decoded_->format != in.sample_fmt || decoded_->sample_rate != in.sample_rate ||
        decoded_->ch_layout.nb_channels != in.ch_layout.nb_channels) {
        throw HostError(std::string(Doing) + ": the input changes its sample format midway");
    }
    // A frame of 1024 samples at 66000, with a span from 66150, gives from 66150 and to 67024: 150
    // samples are skipped and 874 converted. A frame wholly before the span leaves from at or past
    // to; nothing is converted, but the result is still true so that the caller goes on.
    const int64_t from = std::max(first, span_first_);
    const int64_t to = std::min(first + decoded_->nb_samples, span_end_);
    if (from < to) {
        const auto format = static_cast<AVSampleFormat>(decoded_->format);
        const int channels = decoded_->ch_layout.nb_channels;
        const bool planar = av_sample_fmt_is_planar(format) != 0;
        const int planes = planar ? channels : 1;
        // An offset in bytes within each plane. Interleaved samples hold all channels side by
        // side, so skipping 150 samples of 16-bit stereo takes 600 bytes there, but 300 in each
        // plane of a planar frame.
        const auto skip = static_cast<size_t>(from - first) *
                          static_cast<size_t>(av_get_bytes_per_sample(format)) *
                          static_cast<size_t>(planar ? 1 : channels);
        std::vector<const uint8_t*> input(static_cast<size_t>(planes));
        for (int p = 0; p < planes; ++p) {
            input[static_cast<size_t>(p)] = decoded_->extended_data[p] + skip;
        }
        Convert(input.data(), static_cast<int>(to - from));
    }
    av_frame_unref(decoded_.get());
    return true;
}

// Converts samples (none: the converter's remainder) and queues them for the encoder.
void SoundTrack::Convert(const uint8_t* const* input, int samples) {
    const AVCodecContext& out = stream_.Encoder();
    // An upper bound that counts what the converter still holds as well as the new samples.
    const int room = swr_get_out_samples(resampler_.get(), samples);
    if (room <= 0) {
        return;
    }
    // The buffer is kept between calls and replaced only when too small, so nb_samples is its
    // capacity, not the number converted. Unreferencing resets the frame's fields, which is why
    // they are all set again.
    if (converted_->nb_samples < room) {
        av_frame_unref(converted_.get());
        converted_->format = out.sample_fmt;
        converted_->nb_samples = room;
        CheckAv(av_channel_layout_copy(&converted_->ch_layout, &out.ch_layout), Doing);
        CheckAv(av_frame_get_buffer(converted_.get(), 0), Doing);
    }
    const int got = CheckAv(swr_convert(resampler_.get(), converted_->extended_data, room,
                                        const_cast<const uint8_t**>(input), samples),
                            Doing);
    if (got > 0) {
        CheckAv(av_audio_fifo_write(fifo_.get(),
                                    reinterpret_cast<void**>(converted_->extended_data), got),
                Doing);
    }
}

// Takes samples from the queue into one frame, padded with silence to a whole frame when the
// encoder needs whole frames.
void SoundTrack::EncodeFrame(int samples) {
    const AVCodecContext& out = stream_.Encoder();
    const bool any_size = (out.codec->capabilities &
                           (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
    AvFrame frame = NewAvFrame();
    frame->format = out.sample_fmt;
    frame->sample_rate = out.sample_rate;
    // With frames of 960 and 300 samples left, an encoder that accepts a short frame gets 300;
    // another gets 960, the last 660 of them silence.
    frame->nb_samples = any_size ? samples : frame_size_;
    CheckAv(av_channel_layout_copy(&frame->ch_layout, &out.ch_layout), Doing);
    CheckAv(av_frame_get_buffer(frame.get(), 0), Doing);
    CheckAv(
        av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->extended_data), samples),
        Doing);
    if (frame->nb_samples > samples) {
        CheckAv(av_samples_set_silence(frame->extended_data, samples, frame->nb_samples - samples,
                                       out.ch_layout.nb_channels, out.sample_fmt),
                Doing);
    }
    // Times start at 0 wherever the span begins in the input, and padding counts, so they stay in
    // step with what the encoder was given.
    frame->pts = encoded_;
    encoded_ += frame->nb_samples;
    stream_.Encode(frame.get());
}

// Only whole frames are encoded, so the sound may run past the target by less than one frame: for
// 1 s at 48000 with frames of 1024, it stops after 47 frames, at 48128 samples.
void SoundTrack::EncodeUntil(double seconds) {
    const auto target = static_cast<int64_t>(seconds * stream_.Encoder().sample_rate);
    while (encoded_ < target) {
        if (av_audio_fifo_size(fifo_.get()) >= frame_size_) {
            EncodeFrame(frame_size_);
        } else if (!Pull()) {
            // Samples still in the queue stay there for a later call or for Finish.
            return;
        }
    }
}

void SoundTrack::Finish() {
    for (;;) {
        while (av_audio_fifo_size(fifo_.get()) >= frame_size_) {
            EncodeFrame(frame_size_);
        }
        if (!Pull()) {
            break;
        }
    }
    // The last Pull returns false but may have queued the converter's remainder, which can
    // complete another frame.
    while (av_audio_fifo_size(fifo_.get()) >= frame_size_) {
        EncodeFrame(frame_size_);
    }
    // Less than one frame is left, and only this last piece may be short or padded.
    if (const int rest = av_audio_fifo_size(fifo_.get()); rest > 0) {
        EncodeFrame(rest);
    }
    stream_.Encode(nullptr);
}

} // namespace lumora::host
