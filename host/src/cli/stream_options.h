// The command line of `lumora stream`: a live show from a list of inputs to a server, a folder
// or a file. Its picture is render's (the same option tables: size, fps, scale, trail, samples,
// the look); each default is written once, as an initialiser of the settings it fills.
#pragma once

#include <cstdint>
#include <string>

#include "cli/look_options.h"
#include "cli/shared_options.h"
#include "stream/stream_settings.h"

namespace CLI {
class App;
}

namespace lumora::host {

// The environment variable that may hold the stream key.
inline constexpr const char* StreamKeyVariable = "LUMORA_STREAM_KEY";

// What the command line gives a stream: the session's settings (stream/stream_settings.h, where
// each of their defaults is written once), and what only the command itself reads.
struct StreamOptions {
    std::string plugin;   // empty: the default module
    std::string output;   // as written; the session's target is told from it
    std::string key_file; // empty: the key, if any, from StreamKeyVariable
    StreamProgress progress = StreamProgressOption.fallback;
    // Its list: "-" in the inputs, or --inputs-from -, was read once from standard input into
    // the inputs; --capture is the last input.
    StreamSettings session;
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
