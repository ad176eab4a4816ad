// The command line: `lumora info`, `lumora render`, `lumora play`, `lumora stream` and
// `lumora devices`, their options and their defaults. Each default is written once, as an
// initialiser below; the help text shows it from there. The parser prints nothing: it answers
// what to run, what to print, or what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/look_options.h"
#include "cli/play_options.h"
#include "cli/shared_options.h"
#include "cli/stream_options.h"
#include "encoder/encoder_settings.h"
#include "frame/frame_buffer.h"
#include "frame/frame_rate.h"
#include "output/output_format.h"

namespace lumora::host {

struct InfoOptions {
    std::string plugin; // empty: the default module
};

// One render: one input to its outputs. The options it shares with play and stream (plug-in,
// duration, trail, samples) are in SharedOptions.
inline constexpr int MaxJobs = 64; // --jobs

struct RenderOptions : SharedOptions {
    std::string audio; // empty: the built-in demo signal
    double start = 0;  // seconds into the audio
    std::string output;
    OutputFormat format = OutputFormat::Null; // set by the parser: -f, else from the output's name
    int32_t width = DefaultPictureWidth;
    int32_t height = DefaultPictureHeight;
    FrameRate fps = DefaultFrameRate;
    int32_t scale = 1;
    std::optional<double> toggle_every;
    std::vector<double> toggle_at;
    std::string sheet;
    std::optional<int> crf; // none: the codec's own default
    std::string preset = DefaultH264Preset;
    bool force = false;
    LookOptions look; // background, title and artist
};

// How a batch tells what becomes of each file: a progress line for people, or one JSON object
// a line for a batch engine (--progress json).
enum class ProgressStyle { Human, Json };

inline constexpr EnumName<ProgressStyle> ProgressNames[] = {
    {ProgressStyle::Human, "human", "a progress line on a terminal"},
    {ProgressStyle::Json, "json",
     "one JSON object a line on stderr for each file started, progressing, done, skipped or "
     "failed, then a summary"},
};
inline constexpr EnumOption<ProgressStyle> ProgressOption{"progress", "How a batch reports",
                                                          ProgressNames, ProgressStyle::Human};

// Several inputs, each rendered to its own outputs, JOBS at a time. No two write the same file.
// A worker's share of a list (--shard) keeps each input's place in the whole list, from 1.
struct RenderBatch {
    std::vector<RenderOptions> renders;
    std::vector<int> places; // beside renders
    int jobs = 1;
    ProgressStyle progress = ProgressOption.fallback;
};

// --help: the text for stdout; the exit status is ExitSuccess.
struct ShowText {
    std::string text;
};

// --version: the program's name and version, then the module it loads by default.
struct ShowVersion {
    std::string program; // "lumora VERSION"
};

// A command line that cannot be run: one line for stderr; the exit status is ExitUsage.
struct UsageMistake {
    std::string message;
};

using CommandLine =
    std::variant<InfoOptions, RenderOptions, RenderBatch, PlayOptions, DevicesOptions,
                 StreamOptions, ShowText, ShowVersion, UsageMistake>;

// Everything that can be checked from the words alone is checked here: the options' values,
// the kind of output, the picture's size for the encoder, and that no two renders of a batch
// would write the same file. One input (or none) is a RenderOptions, more are a RenderBatch.
CommandLine ParseCommandLine(int argc, char** argv);

} // namespace lumora::host
