/*
 * Writes encoded packets to a file, an HLS playlist or a network connection, and brings a lost
 * connection back while the show goes on. For a connection, a second thread runs Connecting, which
 * opens a muxer and leaves it in ready_; Poll moves it into muxer_, where Send and Finish write.
 * The hand-over and the retry state are guarded by lock_, and wake_ tells the thread of changes.
 * muxer_ itself is used without the lock, so Send, Poll and Finish belong on one thread. Files are
 * opened in the constructor, and a failed write to one throws.
 */
#include "stream/live_output.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "av/av_error.h"
#include "av/peer_check.h"
#include "base/host_error.h"
#include "base/interrupt.h"
#include "base/masked_url.h"

namespace lumora::host {

namespace {

namespace fs = std::filesystem;

// A connection call that blocks longer than this fails (connect, a write the server does not
// take). An SRT listener's wait for its caller has no end.
constexpr auto CallTimeout = std::chrono::seconds(5);
// The same five seconds as CallTimeout, as text for libavformat; the two have to change together.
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

// An SRT output that waits for its viewer's call (mode=listener in its query) rather than
// calling.
bool Listens(StreamTarget target, const std::string& url) {
    const size_t query = url.find('?');
    if (target != StreamTarget::Srt || query == std::string::npos) {
        return false;
    }
    // Compares whole parameters: in "latency=200&mode=listener" the first pass sees "latency=200",
    // drops 12 characters with the "&", and the second matches.
    std::string_view rest = std::string_view(url).substr(query + 1);
    for (;;) {
        const size_t end = rest.find('&');
        if (rest.substr(0, end) == "mode=listener") {
            return true;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(end + 1);
    }
}

double Seconds(LiveOutput::Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

// libavformat asks this while a call blocks, and 1 makes the call fail. An interrupt or the show's
// end cuts short only an opening; on an open connection the deadline alone counts, so the last
// packets and the trailer can still go out.
int LiveOutput::StopWaiting(void* self) {
    const auto* waiting = static_cast<const Waiting*>(self);
    const bool given_up = waiting->opening && (InterruptRequested() || waiting->show_ended->load());
    return given_up || Clock::now() > waiting->deadline ? 1 : 0;
}

// Parameters, time bases and frame rate are copied out of the encoder, so that Open, on the
// connecting thread, need not touch the encoders while they work. The FLV clock starts from
// clock_start in milliseconds: 90.5 s gives 90500.
LiveOutput::LiveOutput(const OutputSettings& settings, const std::string& ca_file, std::string url,
                       const LiveEncoder& encoder, StreamReport& report)
    : settings_(settings), ca_file_(ca_file), url_(std::move(url)),
      video_parameters_(CheckAlloc(avcodec_parameters_alloc(), "cannot set up the output")),
      audio_parameters_(CheckAlloc(avcodec_parameters_alloc(), "cannot set up the output")),
      video_time_base_(encoder.Video().time_base), audio_time_base_(encoder.Audio().time_base),
      frame_rate_(encoder.Video().framerate), report_(report),
      flv_clock_(std::llround(settings.clock_start * 1000)) {
    CheckAv(avcodec_parameters_from_context(video_parameters_.get(), &encoder.Video()),
            "cannot set up the output");
    CheckAv(avcodec_parameters_from_context(audio_parameters_.get(), &encoder.Audio()),
            "cannot set up the output");
    if (IsConnection(settings.target)) {
        // Set before the thread exists, so no lock is needed. The first try is due at once, and
        // with down_since_ unset it is not reported as a reconnect.
        down_ = true;
        next_try_ = Clock::now();
        connecting_ = std::thread(&LiveOutput::Connecting, this);
        return;
    }
    const fs::path path(url_);
    std::error_code ec;
    if (!settings.force && fs::exists(path, ec)) {
        throw HostError(url_ + " exists (-y to overwrite it)");
    }
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
    }
    muxer_ = Open();
    report_.ConnectionUp(url_);
}

LiveOutput::~LiveOutput() {
    StopConnecting();
    Close(muxer_);
}

LiveOutput::Muxer LiveOutput::Open() {
    QuietAvLog();
    const bool connection = IsConnection(settings_.target);
    // A connection's failure is told after its URL (StreamReport::ConnectionDown).
    const std::string doing = connection ? "cannot connect" : "cannot open " + MaskedUrl(url_);
    // The "file:" prefix keeps libavformat from reading a path with a colon in it as a protocol.
    const std::string target = connection ? url_ : "file:" + url_;
    Muxer muxer;
    // On the heap because the context keeps this address for its interrupt callback while the
    // Muxer is moved to ready_ and then to muxer_.
    muxer.waiting = std::make_unique<Waiting>();
    Waiting& waiting = *muxer.waiting;
    waiting.show_ended = &ended_;
    waiting.opening = connection;
    if (!Listens(settings_.target, url_)) {
        waiting.deadline = Clock::now() + CallTimeout;
    }
    try {
        CheckAv(avformat_alloc_output_context2(
                    &muxer.context, nullptr, ContainerOf(settings_.target),
                    settings_.target == StreamTarget::Hls ? url_.c_str() : target.c_str()),
                doing);
        AVFormatContext& context = *muxer.context;
        context.interrupt_callback = {StopWaiting, &waiting};
        for (const bool video : {true, false}) {
            AVStream* stream = CheckAlloc(avformat_new_stream(&context, nullptr), doing);
            CheckAv(avcodec_parameters_copy(stream->codecpar, video ? video_parameters_.get()
                                                                    : audio_parameters_.get()),
                    doing);
            // Only a wish: the muxer may choose another time base when the header is written,
            // which is why Send rescales to the stream's own.
            stream->time_base = video ? video_time_base_ : audio_time_base_;
            (video ? muxer.video : muxer.audio) = stream;
        }
        muxer.video->avg_frame_rate = frame_rate_;
        AVDictionary* options = nullptr;
        // A muxer with AVFMT_NOFILE, such as HLS, opens its files itself and gets no pb here.
        if ((context.oformat->flags & AVFMT_NOFILE) == 0) {
            if (connection) {
                av_dict_set(&options, "rw_timeout", RwTimeoutMicroseconds, 0);
                AskPeerCheck(&options, ca_file_);
            }
            if (settings_.target == StreamTarget::Rtmp) {
                muxer.flv = std::make_unique<FlvLink>();
            }
            const int opened =
                avio_open2(muxer.flv ? &muxer.flv->connection : &context.pb, target.c_str(),
                           AVIO_FLAG_WRITE, &context.interrupt_callback, &options);
            av_dict_free(&options);
            CheckAv(opened, doing);
            if (muxer.flv) {
                constexpr int Buffer = 32768;
                auto* buffer = CheckAlloc(static_cast<unsigned char*>(av_malloc(Buffer)), doing);
                context.pb = avio_alloc_context(buffer, Buffer, 1, muxer.flv.get(), nullptr,
                                                WriteFlv, nullptr);
                // Without a context nobody owns the buffer, so it is freed before CheckAlloc
                // throws.
                if (context.pb == nullptr) {
                    av_free(buffer);
                }
                CheckAlloc(context.pb, doing);
                // Sends each packet on as it is written; otherwise packets could wait until the
                // 32768 bytes fill up.
                context.flush_packets = 1;
                flv_clock_.Restart();
                muxer.flv->clock = &flv_clock_;
            }
        }
        if (settings_.target == StreamTarget::Hls) {
            const fs::path playlist(url_);
            // A segment is as long as the key frame interval, so each can begin with a key frame,
            // as independent_segments promises.
            av_dict_set(&options, "hls_time", std::to_string(settings_.keyframe_interval).c_str(),
                        0);
            av_dict_set(&options, "hls_list_size", std::to_string(HlsPlaylistSegments).c_str(), 0);
            av_dict_set(&options, "hls_flags", "delete_segments+independent_segments", 0);
            // A playlist show.m3u8 gets segments named like show-000012.ts in the same directory.
            const fs::path segments =
                playlist.parent_path() / (playlist.stem().string() + "-%06d.ts");
            av_dict_set(&options, "hls_segment_filename", segments.c_str(), 0);
            // Segments are counted from the show's start, however far in it begins.
            av_dict_set(&options, "start_number",
                        std::to_string(static_cast<int64_t>(settings_.clock_start /
                                                            settings_.keyframe_interval))
                            .c_str(),
                        0);
        }
        // Connecting and the header share one limit: after 3 s of connecting, 2 s are left. A
        // listener had no deadline while it waited, so its five seconds begin here, once its
        // viewer has called.
        waiting.deadline = std::min(waiting.deadline, Clock::now() + CallTimeout);
        const int started = avformat_write_header(&context, &options);
        av_dict_free(&options);
        CheckAv(started, doing);
    } catch (...) {
        Close(muxer);
        throw;
    }
    waiting.opening = false;
    return muxer;
}

void LiveOutput::Close(Muxer& muxer) {
    if (muxer.context == nullptr) {
        return;
    }
    if (muxer.flv) {
        AVIOContext*& pb = muxer.context->pb;
        // The muxer's last bytes must reach the connection before it is closed below. The buffer
        // is freed through pb because libavformat may have replaced the one first given.
        if (pb != nullptr) {
            avio_flush(pb);
            av_freep(&pb->buffer);
            avio_context_free(&pb);
        }
        avio_closep(&muxer.flv->connection);
    } else if ((muxer.context->oformat->flags & AVFMT_NOFILE) == 0) {
        avio_closep(&muxer.context->pb);
    }
    avformat_free_context(muxer.context);
    // Leaves context null, which Send and Finish read as having no output, and which makes a
    // second Close do nothing.
    muxer = Muxer{};
}

void LiveOutput::Connecting() {
    std::unique_lock lock(lock_);
    for (;;) {
        // Two waits: the first sleeps until a connection is needed, the second holds out until the
        // next try is due. The show's end breaks off both.
        wake_.wait(lock, [this] { return ended_ || (down_ && !ready_); });
        if (wake_.wait_until(lock, next_try_, [this] { return ended_.load(); })) {
            return;
        }
        if (down_since_) {
            report_.ReconnectAttempt(url_, ++attempts_);
        }
        // Open can block for seconds, or without end for a listener; holding the lock would stall
        // Send's failure path, Poll and StopConnecting.
        lock.unlock();
        std::optional<Muxer> opened;
        std::string why;
        try {
            opened = Open();
        } catch (const std::exception& e) {
            why = e.what();
        }
        lock.lock();
        // After the show's end Poll may not come again, so a connection made too late is closed
        // here. A try that failed because of an interrupt ends the thread without being reported.
        if (ended_ || (!opened && InterruptRequested())) {
            if (opened) {
                Close(*opened);
            }
            return;
        }
        if (opened) {
            ready_ = std::move(opened);
        } else {
            Failed(why);
        }
    }
}

// Called with lock_ held. down_since_ keeps the first failure of an outage, so the time gone is
// measured from there and not from the latest try.
void LiveOutput::Failed(const std::string& why) {
    const Clock::time_point now = Clock::now();
    if (!down_since_) {
        down_since_ = now;
    }
    report_.ConnectionDown(url_, why, backoff_.Seconds());
    next_try_ = now + std::chrono::seconds(backoff_.Seconds());
    // Comes last, so the wait reported and the wait kept are the same one.
    backoff_.Failed();
}

void LiveOutput::StopConnecting() {
    {
        const std::lock_guard lock(lock_);
        // Set under the lock so the thread cannot miss the wake-up between testing its condition
        // and going to sleep. It also makes StopWaiting break off an Open in progress.
        ended_ = true;
    }
    wake_.notify_all();
    if (connecting_.joinable()) {
        connecting_.join();
    }
    // The thread has been joined, so ready_ can be read without the lock; a connection that Poll
    // never took is closed here.
    if (ready_) {
        Close(*ready_);
        ready_.reset();
    }
}

void LiveOutput::Send(AVPacket& packet, const AVCodecContext& encoder, LiveStream stream) {
    if (muxer_.context == nullptr) {
        return;
    }
    if (stream == LiveStream::Video) {
        // A new connection's video starts at a key frame, since the frames before it could not be
        // decoded; sound is not held back.
        if (waiting_key_ && (packet.flags & AV_PKT_FLAG_KEY) == 0) {
            return;
        }
        waiting_key_ = false;
    }
    AVStream& out = stream == LiveStream::Video ? *muxer_.video : *muxer_.audio;
    // Counted before the write, which takes over the packet's data and leaves it blank.
    bytes_ += packet.size;
    // For example, frame 45 at 30 fps becomes 1500 in a stream that counts milliseconds.
    av_packet_rescale_ts(&packet, encoder.time_base, out.time_base);
    packet.stream_index = out.index;
    muxer_.waiting->deadline = Clock::now() + CallTimeout;
    const int status = av_interleaved_write_frame(muxer_.context, &packet);
    if (status < 0) {
        if (!IsConnection(settings_.target)) {
            throw HostError("cannot write " + url_ + ": " + AvErrorText(status));
        }
        // Closed before down_ is set: closing may still push bytes through flv_clock_, which the
        // connecting thread restarts as soon as it opens anew.
        Close(muxer_);
        {
            const std::lock_guard lock(lock_);
            down_ = true;
            Failed("cannot send: " + AvErrorText(status));
        }
        wake_.notify_all();
    }
}

bool LiveOutput::Poll() {
    if (!IsConnection(settings_.target)) {
        return false;
    }
    std::optional<Muxer> taken;
    {
        const std::lock_guard lock(lock_);
        if (ready_) {
            taken = std::move(ready_);
            // A moved-from optional still holds a value; without the reset the thread would think
            // a connection was waiting and the next Poll would take an empty one.
            ready_.reset();
            down_ = false;
            down_since_.reset();
            backoff_.Reset();
            attempts_ = 0;
        } else if (settings_.reconnect_for && down_since_ &&
                   Seconds(Clock::now() - *down_since_) > *settings_.reconnect_for) {
            // Reached only when no new connection is ready, so one made just in time is still
            // taken.
            throw HostError("gave up on " + MaskedUrl(url_) +
                            ": gone for longer than --reconnect-for");
        }
    }
    if (!taken) {
        return false;
    }
    muxer_ = std::move(*taken);
    waiting_key_ = true;
    report_.ConnectionUp(url_);
    return true;
}

int LiveOutput::WriteFlv(void* self, uint8_t* data, int size) {
    const auto& link = *static_cast<const FlvLink*>(self);
    link.clock->Rewrite(data, static_cast<size_t>(size));
    avio_write(link.connection, data, size);
    // Flushed at once so that a failed send shows in error now; returned from here, it reaches
    // Send as the write's status.
    avio_flush(link.connection);
    return link.connection->error < 0 ? link.connection->error : size;
}

int64_t LiveOutput::TakeBytes() {
    const int64_t bytes = bytes_;
    bytes_ = 0;
    return bytes;
}

void LiveOutput::Finish() {
    // First, so that no thread is still opening a connection while the last one is ended.
    StopConnecting();
    if (muxer_.context == nullptr) {
        return;
    }
    muxer_.waiting->deadline = Clock::now() + CallTimeout;
    const int status = av_write_trailer(muxer_.context);
    // Closed before the status is looked at, so the output is released even when the throw
    // follows. On a connection a failed trailer is let go, as the show is over.
    Close(muxer_);
    if (status < 0 && !IsConnection(settings_.target)) {
        throw HostError("cannot write " + url_ + ": " + AvErrorText(status));
    }
}

} // namespace lumora::host
