// The command line of `lumora stream`: a live show from a list of inputs to a server, a folder
// or a file. Its picture is render's (the same option tables: size, fps, scale, trail, samples,
// the look); each default is written once, as an initialiser below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/enum_names.h"
#include "cli/look_options.h"
#include "cli/shared_options.h"
#include "frame/frame_buffer.h"
#include "frame/frame_rate.h"

namespace CLI {
class App;
}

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

// How a stream reports: a line for each event for people (and a status line on a terminal),
// or one JSON object a line on stderr.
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

// The environment variable that may hold the stream key.
inline constexpr const char* StreamKeyVariable = "LUMORA_STREAM_KEY";
inline constexpr int64_t DefaultStreamBitrate = 4'500'000; // bits a second of video
inline constexpr int DefaultStreamSampleRate = 48000;
inline constexpr const char* DefaultStreamPreset = "veryfast";

// The options it shares with render and play (plug-in, duration, trail, samples) are in
// SharedOptions; --start does not apply.
struct StreamOptions : SharedOptions {
    // The inputs as written: sound files, http(s):// stations, "capture:" and "capture:SOURCE"
    // (--capture), in order; the list file's are read at each pass.
    std::vector<std::string> inputs;
    std::string inputs_from; // empty: none; "-" was read once from standard input into inputs
    std::string output;
    StreamTarget target = StreamTarget::Rtmp; // set by the parser from output
    int32_t width = DefaultPictureWidth;
    int32_t height = DefaultPictureHeight;
    FrameRate fps = DefaultFrameRate;
    int32_t scale = 1;
    LookOptions look;
    bool loop = false;
    bool shuffle = false;
    int64_t bitrate = DefaultStreamBitrate;
    double keyframe_interval = 2; // seconds
    std::string preset = DefaultStreamPreset;
    int sample_rate = DefaultStreamSampleRate;
    std::optional<double> reconnect_for; // none: reconnect for ever
    std::string key_file;                // empty: the key, if any, from StreamKeyVariable
    std::string ca_file; // empty: rtmps:// and https:// servers checked by the system's authorities
    StreamProgress progress = StreamProgressOption.fallback;
    bool force = false; // overwrite a recording file or an HLS playlist
    // Seconds: the show's clock starts this far in, as if it had run that long (its frames, its
    // sample count and every timestamp written). For the tests of what a long show reaches;
    // not in --help.
    double clock_start = 0;
    // Frames leave as soon as they are drawn, none counted late: a show faster than real time,
    // for the tests of many songs. Not in --help.
    bool unpaced = false;
};

// The words of stream's options that are read after parsing.
struct StreamWords {
    OptionWords given;
    std::string capture, progress, bitrate;
    LookWords look;
};

CLI::App* AddStream(CLI::App& app, StreamOptions& stream, StreamWords& words);

// Reads the words that were given into the options and checks what goes together; throws
// HostError for a mistake.
void ReadStreamWords(const CLI::App& command, StreamWords& words, StreamOptions& stream);

// "4500k", "6M", "800000": bits a second. Throws HostError.
int64_t ParseBitrate(const std::string& text);

} // namespace lumora::host
