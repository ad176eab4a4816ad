/*
 * Opens the video encoder that an output format calls for, set up from the render's settings.
 * OpenVideoEncoder takes the encoder's name from the format table, finds it with FindEncoder,
 * fills in the context and opens it last, since the format, threads and options must be in place
 * by then. FindEncoder serves the sound track as well.
 */
#include "encoder/video_codec.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/rational.h>
}

#include <climits>

#include <string>

#include "av/av_error.h"
#include "base/host_error.h"
#include "encoder/video_format.h"

namespace lumora::host {

namespace {

// Sets an option of the encoder's own, not one shared by all codecs; an unknown name or a refused
// value throws instead of being passed over.
void SetOption(AVCodecContext& encoder, const char* name, const std::string& value) {
    CheckAv(av_opt_set(encoder.priv_data, name, value.c_str(), 0),
            std::string("cannot set ") + name + " " + value + " on the " + encoder.codec->name +
                " encoder");
}

// The rate as the libraries' fraction of ints (reduced; the nearest such fraction if it is not
// one already).
AVRational RateOf(const FrameRate& fps) {
    // For example 60/2 becomes 30/1, while 30000/1001 stays as it is.
    AVRational rate{};
    av_reduce(&rate.num, &rate.den, fps.num, fps.den, INT_MAX);
    return rate;
}

} // namespace

const AVCodec* FindEncoder(const char* name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (codec == nullptr) {
        throw HostError(std::string("this FFmpeg has no ") + name +
                        " encoder (Debian's libavcodec59 has it)");
    }
    return codec;
}

AvCodec OpenVideoEncoder(const EncoderSettings& s, bool global_header) {
    QuietAvLog();
    const AVCodec* codec = FindEncoder(VideoFormatOf(s.format).encoder);
    // The handle owns the context from here, so a throw from a refused option frees it.
    AvCodec encoder(CheckAlloc(avcodec_alloc_context3(codec), "cannot open a video encoder"));
    AVCodecContext& e = *encoder;
    e.width = s.width;
    e.height = s.height;
    e.framerate = RateOf(s.fps);
    // One tick lasts one frame: at 30000/1001 frames a second it is 1001/30000 s.
    e.time_base = av_inv_q(e.framerate);
    if (global_header) {
        e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // A crf in the settings wins; the fallback depends on the codec and, for VP9, on alpha.
    const auto crf = [&](int fallback) { return std::to_string(s.crf.value_or(fallback)); };
    switch (s.format) {
    case OutputFormat::Mp4:
    case OutputFormat::Mkv:
        e.pix_fmt = AV_PIX_FMT_YUV420P;
        e.thread_count = 0; // as many as the machine has
        SetOption(e, "preset", s.preset);
        SetOption(e, "crf", crf(DefaultH264Crf));
        break;
    case OutputFormat::Webm:
        e.pix_fmt = s.alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
        e.thread_count = 0;
        e.bit_rate = 0; // quality alone (crf) decides
        SetOption(e, "crf", crf(s.alpha ? DefaultVp9AlphaCrf : DefaultVp9Crf));
        // Lets several threads share the rows of one tile; the two options after it settle the
        // balance of speed against compression.
        SetOption(e, "row-mt", "1");
        SetOption(e, "deadline", "good");
        SetOption(e, "cpu-used", "4");
        break;
    case OutputFormat::Mov:
        // ProRes 4444, with its alpha channel when the picture has one: what editors take.
        e.pix_fmt = s.alpha ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV444P10LE;
        e.thread_count = 0;
        SetOption(e, "profile", "4444");
        break;
    default:
        // Formats without a table row have already thrown in VideoFormatOf, so of the table's rows
        // only GIF arrives here.
        e.pix_fmt = AV_PIX_FMT_PAL8;
        break;
    }
    // Paletted frames hold RGB colours, so a YUV range and matrix would mean nothing for them.
    if (e.pix_fmt != AV_PIX_FMT_PAL8) {
        // What the conversion makes: BT.601, limited range.
        e.color_range = AVCOL_RANGE_MPEG;
        // SMPTE170M names the BT.601 matrix; a tag that differs from the conversion would make
        // players show shifted colours.
        e.colorspace = AVCOL_SPC_SMPTE170M;
    }
    CheckAv(avcodec_open2(&e, codec, nullptr),
            std::string("cannot open the ") + codec->name + " encoder");
    return encoder;
}

} // namespace lumora::host
