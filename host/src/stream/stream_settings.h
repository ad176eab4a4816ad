// What a live show (`lumora stream`) is run with: where it goes, how it reports, its limits and
// defaults, and the settings a session takes, in parts for the pieces that read them (the
// playlist, the output). This header is the stream layer's only one below the command line
// (lumora_host_stream_settings in host/CMakeLists.txt): the command line fills these settings and
// its help reads the limits and defaults from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/enum_names.h"
#include "compose/look.h"
#include "frame/frame_buffer.h"
#include "frame/frame_rate.h"
#include "frame/value_names.h"

namespace lumora::host {

// Where a stream goes, told from the output's URL or name.
enum class StreamTarget {
    Rtmp,   // rtmp:// or rtmps://: FLV to an ingest server
    Srt,    // srt://: MPEG-TS
    Udp,    // udp://: MPEG-TS
    Hls,    // a path ending in .m3u8: segments and a rolling playlist in that folder
    TsFile, // a live recording: .ts, .mkv or .flv
    MkvFile,
    FlvFile,
};

// Whether the target is a network connection (lost, refused, reconnected) rather than files.
inline bool IsConnection(StreamTarget target) {
    return target == StreamTarget::Rtmp || target == StreamTarget::Srt ||
           target == StreamTarget::Udp;
}

// The kind of output, or HostError naming what is understood.
StreamTarget StreamTargetOf(const std::string& output);

// How often the figures (frames sent and dropped, bit rate, the distance from the wall clock)
// are reported, seconds of the show's clock. The json style's help below says it in words.
inline constexpr double FiguresEvery = 10;

// How a stream reports: a line for each event for people, or one JSON object a line on stderr.
enum class StreamProgress { Human, Json };

inline constexpr EnumName<StreamProgress> StreamProgressNames[] = {
    {StreamProgress::Human, "human", "a line for each song and each connection change"},
    {StreamProgress::Json, "json",
     "one JSON object a line on stderr: songs started, connection up and down, reconnect "
     "attempts, and every 10 s the frames sent and dropped, the bit rate and the distance from "
     "the wall clock"},
};
inline constexpr EnumOption<StreamProgress> StreamProgressOption{
    "progress", "How the stream reports", StreamProgressNames, StreamProgress::Human};

// The input's name for what a capture device hears: this, then the device's name (none: the
// default output's monitor, what the computer plays).
inline constexpr const char* CaptureInputName = "capture:";

inline constexpr int64_t DefaultStreamBitrate = 4'500'000; // bits a second of video
inline constexpr int DefaultStreamSampleRate = 48000;
inline constexpr const char* DefaultStreamPreset = "veryfast";
inline constexpr double DefaultKeyframeInterval = 2; // seconds
// --bitrate's bounds, bits a second, and the longest --keyframe-interval, seconds.
inline constexpr int64_t LeastStreamBitrate = 100'000;
inline constexpr int64_t MostStreamBitrate = 100'000'000;
inline constexpr double MostKeyframeInterval = 20;
// The rates --sample-rate takes.
inline constexpr int StreamSampleRates[] = {22050, 24000, 32000, 44100, 48000};

// A bit rate as the command line writes it: "100k", "4500k", "100M".
std::string BitrateText(int64_t bits);

// The order of the inputs (stream/playlist.h).
struct PlaylistSettings {
    // The inputs as written: sound files, http(s):// stations, CaptureInputName and
    // CaptureInputName then a device, in order.
    std::vector<std::string> inputs;
    std::string inputs_from; // a list file read again at each pass; empty: none
    bool loop = false;
    bool shuffle = false;
};

// Where the packets go (stream/live_output.h).
struct OutputSettings {
    StreamTarget target = StreamTarget::Rtmp;
    // Seconds between key frames: an HLS segment is cut at each.
    double keyframe_interval = DefaultKeyframeInterval;
    std::optional<double> reconnect_for; // none: reconnect for ever
    bool force = false;                  // overwrite a recording file or an HLS playlist
    // Seconds: the show's clock starts this far in, as if it had run that long (its frames, its
    // sample count and every timestamp written: the FLV clock's, HLS's segment numbers). For the
    // tests of what a long show reaches; not in --help.
    double clock_start = 0;
};

// A whole session (stream/stream_session.h).
struct StreamSettings {
    PlaylistSettings playlist;
    OutputSettings output;
    std::optional<double> duration; // none: until the list ends or the show is stopped
    int32_t width = DefaultPictureWidth;
    int32_t height = DefaultPictureHeight;
    FrameRate fps = DefaultFrameRate;
    int32_t scale = 1;
    Trail trail = TrailOption.fallback;
    SampleMapping mapping = SampleMappingOption.fallback;
    LookOptions look;
    int64_t bitrate = DefaultStreamBitrate;
    std::string preset = DefaultStreamPreset;
    int sample_rate = DefaultStreamSampleRate;
    std::string ca_file; // empty: rtmps:// and https:// servers checked by the system's authorities
    // Frames leave as soon as they are drawn, none counted late: a show faster than real time,
    // for the tests of many songs. Not in --help.
    bool unpaced = false;
};

} // namespace lumora::host
