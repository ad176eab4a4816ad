#include "av/audio_reader.h"

#include <cmath>
#include <string>

#include "av/av_error.h"
#include "base/host_error.h"

namespace lumora::host {

namespace fs = std::filesystem;

AvAudioReader::AvAudioReader(const fs::path& path) : path_(path) {
    QuietAvLog();
    const std::string doing = "cannot decode audio " + path.string();
    AVFormatContext* input = nullptr;
    // "file:" keeps a colon in the name from reading as a protocol.
    CheckAv(avformat_open_input(&input, ("file:" + path.string()).c_str(), nullptr, nullptr),
            doing);
    input_.reset(input);
    CheckAv(avformat_find_stream_info(input, nullptr), doing);
    const AVCodec* codec = nullptr;
    stream_ = CheckAv(av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0), doing);
    const AVStream* stream = input->streams[stream_];
    decoder_.reset(CheckAlloc(avcodec_alloc_context3(codec), doing));
    CheckAv(avcodec_parameters_to_context(decoder_.get(), stream->codecpar), doing);
    decoder_->pkt_timebase = stream->time_base;
    CheckAv(avcodec_open2(decoder_.get(), codec, nullptr), doing);
    if (decoder_->sample_rate <= 0 || decoder_->ch_layout.nb_channels <= 0) {
        throw HostError(doing + ": no samples in it");
    }
}

void AvAudioReader::Seek(double seconds) {
    const AVStream* stream = input_->streams[stream_];
    const int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const auto at = origin + static_cast<int64_t>(std::floor(seconds / av_q2d(stream->time_base)));
    CheckAv(avformat_seek_file(input_.get(), stream_, INT64_MIN, at, at, 0),
            "cannot seek in audio " + path_.string());
    avcodec_flush_buffers(decoder_.get());
    draining_ = false;
    next_first_ = -1; // unknown until a frame with a timestamp comes
}

bool AvAudioReader::Next(AVFrame& frame, int64_t& first) {
    const std::string doing = "cannot decode audio " + path_.string();
    for (;;) {
        const int got = avcodec_receive_frame(decoder_.get(), &frame);
        if (got == 0) {
            const AVStream* stream = input_->streams[stream_];
            const int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
                next_first_ = av_rescale_q(frame.best_effort_timestamp - origin, stream->time_base,
                                           AVRational{1, frame.sample_rate});
            } else if (next_first_ < 0) {
                throw HostError(doing + ": no timestamps to seek by");
            }
            first = next_first_;
            next_first_ += frame.nb_samples;
            return true;
        }
        if (got == AVERROR_EOF) {
            return false;
        }
        if (got != AVERROR(EAGAIN)) {
            CheckAv(got, doing);
        }
        if (draining_) {
            return false;
        }
        const int read = av_read_frame(input_.get(), packet_.get());
        if (read == AVERROR_EOF) {
            draining_ = true;
            CheckAv(avcodec_send_packet(decoder_.get(), nullptr), doing);
            continue;
        }
        CheckAv(read, doing);
        if (packet_->stream_index == stream_) {
            const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
            av_packet_unref(packet_.get());
            // A damaged packet is skipped, as players do; a broken decoder is an error.
            if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                CheckAv(sent, doing);
            }
        } else {
            av_packet_unref(packet_.get());
        }
    }
}

} // namespace lumora::host
