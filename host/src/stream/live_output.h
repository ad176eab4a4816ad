// Where a stream's packets go: one muxer at a time for the output's URL (FLV for RTMP, MPEG-TS
// for SRT and UDP, HLS segments and a rolling playlist, or a recording file). A connection is
// made on a thread of its own beside the show, which never waits on it: until it is up, and
// while it is down, the show goes on and its packets are let go. A connection that fails or is
// refused is reported in one line and tried again after 1, 2, 4 ... 30 s, for as long as
// --reconnect-for allows; an SRT listener (mode=listener) listens without a break until a
// caller comes. The new connection's timestamps go on from the show's clock. A folder or a file
// that cannot be written ends the stream.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "av/av_handles.h"
#include "base/backoff.h"
#include "stream/flv_clock.h"
#include "stream/live_encoder.h"
#include "stream/stream_report.h"
#include "stream/stream_settings.h"

namespace lumora::host {

class LiveOutput {
  public:
    using Clock = std::chrono::steady_clock;

    // url: the output with its key; every message shows it masked. A file or folder is opened
    // now (HostError when it cannot be written); a connection is started beside the show. The
    // encoder is open: its set-up is what the output's streams take. ca_file: the certificates an
    // rtmps:// server must chain to; empty: the system's authorities.
    LiveOutput(const OutputSettings& settings, const std::string& ca_file, std::string url,
               const LiveEncoder& encoder, StreamReport& report);
    ~LiveOutput();
    LiveOutput(const LiveOutput&) = delete;
    LiveOutput& operator=(const LiveOutput&) = delete;

    // Puts a packet out while connected (a video packet only from a key frame on after a
    // connection); a failure of the connection takes it down.
    void Send(AVPacket& packet, const AVCodecContext& encoder, LiveStream stream);
    // Takes a connection that has come up since the last call: true then, and the next frame
    // must be a key frame. Never waits for one. Throws HostError when --reconnect-for has run
    // out.
    bool Poll();
    bool Up() const { return muxer_.context != nullptr; }
    // Bytes put out since the last call.
    int64_t TakeBytes();
    // Ends the output properly: the trailer, the HLS playlist's end; a connection still being
    // made is given up.
    void Finish();

  private:
    // What ends a blocking call of the libraries: its deadline, and while a connection is being
    // opened, a signal or the end of the show (a server that does not answer, an SRT listener
    // nobody calls). A write is never cut short by a signal: that would leave a damaged file (an
    // empty HLS segment in the playlist) or a stream that ends mid-packet without its trailer;
    // the show ends at its next frame instead.
    struct Waiting {
        Clock::time_point deadline = Clock::time_point::max();
        bool opening = false;
        const std::atomic<bool>* show_ended = nullptr;
    };
    // RTMP: the connection under the muxer's own writer, which passes each FLV tag through the
    // output's FlvClock on its way.
    struct FlvLink {
        AVIOContext* connection = nullptr;
        FlvClock* clock = nullptr;
    };
    // An open muxer with its streams. Its calls keep the address of its Waiting and its FlvLink.
    struct Muxer {
        AVFormatContext* context = nullptr;
        AVStream* video = nullptr;
        AVStream* audio = nullptr;
        std::unique_ptr<Waiting> waiting;
        std::unique_ptr<FlvLink> flv;
    };

    // Opens the output, its header written; throws HostError.
    Muxer Open();
    static void Close(Muxer& muxer);
    static int StopWaiting(void* self);
    static int WriteFlv(void* self, uint8_t* data, int size);
    // The connecting thread: while the output is down, tries when it is time.
    void Connecting();
    // Under lock_: an attempt failed or the connection was lost; the next try is scheduled.
    void Failed(const std::string& why);
    void StopConnecting();

    const OutputSettings& settings_;
    std::string ca_file_;
    std::string url_;
    // The encoders' set-up, taken once: a connection is opened while they encode.
    AvCodecParameters video_parameters_;
    AvCodecParameters audio_parameters_;
    AVRational video_time_base_;
    AVRational audio_time_base_;
    AVRational frame_rate_;
    StreamReport& report_;
    // The timestamps of every RTMP connection in turn: used by the connecting thread while it
    // writes a header, by the show's thread once the connection is taken.
    FlvClock flv_clock_;
    // The show's thread's own.
    Muxer muxer_;
    bool waiting_key_ = true;
    int64_t bytes_ = 0;
    // Shared with the connecting thread, under lock_.
    std::mutex lock_;
    std::condition_variable wake_;
    bool down_ = false;                           // a connection is wanted
    std::optional<Muxer> ready_;                  // a connection that has come up, for Poll to take
    std::optional<Clock::time_point> down_since_; // since the last failure, while down
    Clock::time_point next_try_{};
    Backoff backoff_;
    int attempts_ = 0;
    std::atomic<bool> ended_{false};
    std::thread connecting_;
};

} // namespace lumora::host
