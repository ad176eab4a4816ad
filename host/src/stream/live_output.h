// Where a stream's packets go: one muxer at a time for the output's URL (FLV for RTMP, MPEG-TS
// for SRT and UDP, HLS segments and a rolling playlist, or a recording file). A connection that
// fails or is refused is reported in one line and tried again after 1, 2, 4 ... 30 s, for as
// long as --reconnect-for allows; packets meanwhile are let go, and the new connection's
// timestamps go on from the show's clock. A folder or a file that cannot be written ends the
// stream.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "av/av_handles.h"
#include "cli/stream_options.h"
#include "stream/flv_clock.h"
#include "stream/live_encoder.h"
#include "stream/stream_report.h"

namespace lumora::host {

class LiveOutput {
  public:
    using Clock = std::chrono::steady_clock;

    // url: the output with its key; every message shows it masked. Connects now (a refusal is
    // reported and tried again later). Throws HostError when a file or folder cannot be written.
    LiveOutput(const StreamOptions& options, std::string url, const LiveEncoder& encoder,
               StreamReport& report);
    ~LiveOutput();
    LiveOutput(const LiveOutput&) = delete;
    LiveOutput& operator=(const LiveOutput&) = delete;

    // Puts a packet out while connected (a video packet only from a key frame on after a
    // connection); a failure of the connection takes it down.
    void Send(AVPacket& packet, const AVCodecContext& encoder, LiveStream stream);
    // While down, tries again when it is time; true when the connection has just come up, so
    // that the next frame must be a key frame. Throws HostError when --reconnect-for has run out.
    bool Poll();
    bool Up() const { return muxer_ != nullptr; }
    // Bytes put out since the last call.
    int64_t TakeBytes();
    // Ends the output properly: the trailer, the HLS playlist's end.
    void Finish();

  private:
    bool Connect();
    void Down(const std::string& why);
    void Close();
    static int StopWaiting(void* self);
    static int WriteFlv(void* self, uint8_t* data, int size);

    const StreamOptions& options_;
    std::string url_;
    const LiveEncoder& encoder_;
    StreamReport& report_;
    AVFormatContext* muxer_ = nullptr;
    // RTMP: the connection under the muxer's own writer, which passes each FLV tag through
    // flv_clock_ on its way.
    AVIOContext* link_ = nullptr;
    FlvClock flv_clock_;
    AVStream* video_ = nullptr;
    AVStream* audio_ = nullptr;
    bool waiting_key_ = true;
    int64_t bytes_ = 0;
    // While down: when it went down, the next try and the wait after it.
    std::optional<Clock::time_point> down_since_;
    Clock::time_point next_try_{};
    double wait_ = 1;
    int attempts_ = 0;
    // What ends a blocking call of the libraries: its deadline, and a signal while a connection
    // is being opened (a server that does not answer). A write is never cut short by a signal:
    // that would leave a damaged file (an empty HLS segment in the playlist) or a stream that
    // ends mid-packet without its trailer; the show ends at its next frame instead.
    struct Waiting {
        Clock::time_point deadline{};
        bool opening = false;
    };
    Waiting waiting_;
};

} // namespace lumora::host
