#include "stream/live_output.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "av/av_error.h"
#include "av/peer_check.h"
#include "base/host_error.h"
#include "base/interrupt.h"
#include "base/masked_url.h"

namespace lumora::host {

namespace {

namespace fs = std::filesystem;

constexpr double LongestWait = 30;
// A connection call that blocks longer than this fails (connect, a write the server does not
// take).
constexpr auto CallTimeout = std::chrono::seconds(5);
constexpr const char* RwTimeoutMicroseconds = "5000000";
constexpr int HlsPlaylistSegments = 6;

const char* ContainerOf(StreamTarget target) {
    switch (target) {
    case StreamTarget::Rtmp:
    case StreamTarget::FlvFile:
        return "flv";
    case StreamTarget::Hls:
        return "hls";
    case StreamTarget::MkvFile:
        return "matroska";
    default:
        return "mpegts";
    }
}

} // namespace

int LiveOutput::StopWaiting(void* self) {
    const auto* waiting = static_cast<const Waiting*>(self);
    const bool interrupted = waiting->opening && InterruptRequested();
    return interrupted || Clock::now() > waiting->deadline ? 1 : 0;
}

LiveOutput::LiveOutput(const StreamOptions& options, std::string url, const LiveEncoder& encoder,
                       StreamReport& report)
    : options_(options), url_(std::move(url)), encoder_(encoder), report_(report),
      flv_clock_(std::llround(options.clock_start * 1000)) {
    if (!IsConnection(options.target)) {
        const fs::path path(url_);
        std::error_code ec;
        if (!options.force && fs::exists(path, ec)) {
            throw HostError(url_ + " exists (-y to overwrite it)");
        }
        if (path.has_parent_path()) {
            fs::create_directories(path.parent_path(), ec);
        }
    }
    if (!Connect()) {
        if (!IsConnection(options.target)) {
            throw HostError("cannot write " + url_);
        }
    }
}

LiveOutput::~LiveOutput() {
    Close();
}

bool LiveOutput::Connect() {
    QuietAvLog();
    const bool connection = IsConnection(options_.target);
    // A connection's failure is told after its URL (StreamReport::ConnectionDown).
    const std::string doing = connection ? "cannot connect" : "cannot open " + MaskedUrl(url_);
    const std::string target = connection ? url_ : "file:" + url_;
    AVFormatContext* muxer = nullptr;
    try {
        CheckAv(avformat_alloc_output_context2(
                    &muxer, nullptr, ContainerOf(options_.target),
                    options_.target == StreamTarget::Hls ? url_.c_str() : target.c_str()),
                doing);
        muxer_ = muxer;
        waiting_.deadline = Clock::now() + CallTimeout;
        waiting_.opening = connection;
        muxer_->interrupt_callback = {StopWaiting, &waiting_};
        for (const AVCodecContext* encoder : {&encoder_.Video(), &encoder_.Audio()}) {
            AVStream* stream = CheckAlloc(avformat_new_stream(muxer_, nullptr), doing);
            CheckAv(avcodec_parameters_from_context(stream->codecpar, encoder), doing);
            stream->time_base = encoder->time_base;
            (encoder == &encoder_.Video() ? video_ : audio_) = stream;
        }
        video_->avg_frame_rate = encoder_.Video().framerate;
        AVDictionary* options = nullptr;
        if ((muxer_->oformat->flags & AVFMT_NOFILE) == 0) {
            if (connection) {
                av_dict_set(&options, "rw_timeout", RwTimeoutMicroseconds, 0);
                AskPeerCheck(&options, options_.ca_file);
            }
            const bool flv = options_.target == StreamTarget::Rtmp;
            const int opened = avio_open2(flv ? &link_ : &muxer_->pb, target.c_str(),
                                          AVIO_FLAG_WRITE, &muxer_->interrupt_callback, &options);
            av_dict_free(&options);
            CheckAv(opened, doing);
            if (flv) {
                constexpr int Buffer = 32768;
                auto* buffer = static_cast<unsigned char*>(av_malloc(Buffer));
                muxer_->pb = CheckAlloc(avio_alloc_context(CheckAlloc(buffer, doing), Buffer, 1,
                                                           this, nullptr, WriteFlv, nullptr),
                                        doing);
                muxer_->flush_packets = 1;
                flv_clock_.Restart();
            }
        }
        if (options_.target == StreamTarget::Hls) {
            const fs::path playlist(url_);
            av_dict_set(&options, "hls_time", std::to_string(options_.keyframe_interval).c_str(),
                        0);
            av_dict_set(&options, "hls_list_size", std::to_string(HlsPlaylistSegments).c_str(), 0);
            av_dict_set(&options, "hls_flags", "delete_segments+independent_segments", 0);
            const fs::path segments =
                playlist.parent_path() / (playlist.stem().string() + "-%06d.ts");
            av_dict_set(&options, "hls_segment_filename", segments.c_str(), 0);
            // Segments are counted from the show's start, however far in it begins.
            av_dict_set(&options, "start_number",
                        std::to_string(
                            static_cast<int64_t>(options_.clock_start / options_.keyframe_interval))
                            .c_str(),
                        0);
        }
        const int started = avformat_write_header(muxer_, &options);
        av_dict_free(&options);
        waiting_.opening = false;
        CheckAv(started, doing);
    } catch (const HostError& e) {
        waiting_.opening = false;
        if (muxer_ != muxer) {
            avformat_free_context(muxer);
        }
        Close();
        if (!connection) {
            throw;
        }
        Down(e.what());
        return false;
    }
    waiting_key_ = true;
    down_since_.reset();
    wait_ = 1;
    attempts_ = 0;
    report_.ConnectionUp(url_);
    return true;
}

void LiveOutput::Close() {
    if (muxer_ == nullptr) {
        return;
    }
    if (link_ != nullptr) {
        if (muxer_->pb != nullptr) {
            avio_flush(muxer_->pb);
            av_freep(&muxer_->pb->buffer);
            avio_context_free(&muxer_->pb);
        }
        avio_closep(&link_);
    } else if ((muxer_->oformat->flags & AVFMT_NOFILE) == 0) {
        avio_closep(&muxer_->pb);
    }
    avformat_free_context(muxer_);
    muxer_ = nullptr;
    video_ = nullptr;
    audio_ = nullptr;
}

void LiveOutput::Down(const std::string& why) {
    Close();
    if (!down_since_) {
        down_since_ = Clock::now();
    }
    report_.ConnectionDown(url_, why, wait_);
    next_try_ = Clock::now() +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait_));
    wait_ = std::min(2 * wait_, LongestWait);
}

void LiveOutput::Send(AVPacket& packet, const AVCodecContext& encoder, LiveStream stream) {
    if (muxer_ == nullptr) {
        return;
    }
    if (stream == LiveStream::Video) {
        if (waiting_key_ && (packet.flags & AV_PKT_FLAG_KEY) == 0) {
            return;
        }
        waiting_key_ = false;
    }
    AVStream& out = stream == LiveStream::Video ? *video_ : *audio_;
    bytes_ += packet.size;
    av_packet_rescale_ts(&packet, encoder.time_base, out.time_base);
    packet.stream_index = out.index;
    waiting_.deadline = Clock::now() + CallTimeout;
    const int status = av_interleaved_write_frame(muxer_, &packet);
    if (status < 0) {
        const std::string why = "cannot send: " + AvErrorText(status);
        if (!IsConnection(options_.target)) {
            throw HostError("cannot write " + url_ + ": " + AvErrorText(status));
        }
        Down(why);
    }
}

bool LiveOutput::Poll() {
    if (muxer_ != nullptr || !down_since_) {
        return false;
    }
    const Clock::time_point now = Clock::now();
    if (options_.reconnect_for &&
        std::chrono::duration<double>(now - *down_since_).count() > *options_.reconnect_for) {
        throw HostError("gave up on " + MaskedUrl(url_) + ": gone for longer than --reconnect-for");
    }
    if (now < next_try_) {
        return false;
    }
    report_.ReconnectAttempt(url_, ++attempts_);
    return Connect();
}

int LiveOutput::WriteFlv(void* self, uint8_t* data, int size) {
    auto& out = *static_cast<LiveOutput*>(self);
    out.flv_clock_.Rewrite(data, static_cast<size_t>(size));
    avio_write(out.link_, data, size);
    avio_flush(out.link_);
    return out.link_->error < 0 ? out.link_->error : size;
}

int64_t LiveOutput::TakeBytes() {
    const int64_t bytes = bytes_;
    bytes_ = 0;
    return bytes;
}

void LiveOutput::Finish() {
    if (muxer_ == nullptr) {
        return;
    }
    waiting_.deadline = Clock::now() + CallTimeout;
    const int status = av_write_trailer(muxer_);
    Close();
    if (status < 0 && !IsConnection(options_.target)) {
        throw HostError("cannot write " + url_ + ": " + AvErrorText(status));
    }
}

} // namespace lumora::host
