/*
 * Writes encoded packets into one container file through libavformat, and drives the encoders
 * whose packets go there. The container is opened first, then each encoder adds its stream, then
 * Start writes the header; packets follow, and Finish ends the file. An EncodedStream adds its
 * stream when it is built, so it must be built before Start. Its Encode takes a frame in and hands
 * each ready packet to MediaFile::Write, which converts the times and lets the library interleave
 * the streams.
 */
#include "encoder/media_file.h"

extern "C" {
#include <libavutil/dict.h>
}

#include "av/av_error.h"
#include "encoder/video_format.h"

namespace lumora::host {

MediaFile::MediaFile(OutputFormat format, const std::filesystem::path& path, std::string name)
    : format_(format), name_(std::move(name)) {
    QuietAvLog();
    const std::string doing = "cannot write " + name_;
    // "file:" keeps a colon in the name from reading as a protocol.
    const std::string url = "file:" + path.string();
    AVFormatContext* output = nullptr;
    CheckAv(avformat_alloc_output_context2(&output, nullptr, VideoFormatOf(format).container,
                                           url.c_str()),
            doing);
    // output_ takes ownership before the next check can throw, so a file that cannot be opened
    // does not leak the context.
    output_.reset(output);
    CheckAv(avio_open(&output->pb, url.c_str(), AVIO_FLAG_WRITE), doing);
}

bool MediaFile::WantsGlobalHeaders() const {
    return (output_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

AVStream* MediaFile::AddStream(const AVCodecContext& encoder) {
    const std::string doing = "cannot write " + name_;
    AVStream* stream = CheckAlloc(avformat_new_stream(output_.get(), nullptr), doing);
    CheckAv(avcodec_parameters_from_context(stream->codecpar, &encoder), doing);
    // Only a wish: writing the header may put another time base in the stream, so Write reads the
    // stream's value afresh for each packet.
    stream->time_base = encoder.time_base;
    if (encoder.codec_type == AVMEDIA_TYPE_VIDEO) {
        stream->avg_frame_rate = encoder.framerate;
    }
    return stream;
}

void MediaFile::Start() {
    AVDictionary* options = nullptr;
    if (format_ == OutputFormat::Mp4) {
        av_dict_set(&options, "movflags", "+faststart", 0); // playable while it downloads
    } else if (format_ == OutputFormat::Gif) {
        av_dict_set(&options, "loop", "0", 0); // for ever
    }
    // The status is checked only after the dictionary is freed, since CheckAv may throw.
    const int status = avformat_write_header(output_.get(), &options);
    av_dict_free(&options);
    CheckAv(status, "cannot write " + name_);
}

void MediaFile::Write(AVPacket& packet, const AVCodecContext& encoder, const AVStream& stream) {
    // With an encoder at 1/30 and a stream at 1/15360, time 1 becomes 512.
    av_packet_rescale_ts(&packet, encoder.time_base, stream.time_base);
    packet.stream_index = stream.index;
    // The library takes over the packet's reference and leaves it blank, so the caller can fill
    // the same packet again.
    CheckAv(av_interleaved_write_frame(output_.get(), &packet), "cannot write " + name_);
}

void MediaFile::Finish() {
    const std::string doing = "cannot write " + name_;
    CheckAv(av_write_trailer(output_.get()), doing);
    CheckAv(avio_closep(&output_->pb), doing);
}

// encoder_ is declared before stream_, so it already holds the encoder when AddStream reads it;
// the parameter has been moved from by then.
EncodedStream::EncodedStream(MediaFile& file, AvCodec encoder)
    : file_(file), encoder_(std::move(encoder)), stream_(file.AddStream(*encoder_)) {}

void EncodedStream::Encode(const AVFrame* frame) {
    const auto check = [&](int status) {
        if (status < 0) {
            CheckAv(status, std::string("the ") + encoder_->codec->name + " encoder failed");
        }
    };
    check(avcodec_send_frame(encoder_.get(), frame));
    for (;;) {
        const int got = avcodec_receive_packet(encoder_.get(), packet_.get());
        // Neither is a failure: EAGAIN means the encoder wants another frame first, EOF that it is
        // empty after the null frame.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
            return;
        }
        check(got);
        file_.Write(*packet_, *encoder_, *stream_);
    }
}

} // namespace lumora::host
