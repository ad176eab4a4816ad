// The command line of `lumora render`: its options and defaults, one render or a batch. Each
// default is written once, as an initialiser below or in SharedOptions; the help text shows it
// from there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/look_options.h"
#include "cli/shared_options.h"
#include "encoder/encoder_settings.h"
#include "frame/frame_buffer.h"
#include "frame/frame_rate.h"
#include "output/output_format.h"

namespace CLI {
class App;
} // namespace CLI

namespace lumora::host {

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

// The render options that arrive as words: the inputs, the number at once, the format (read
// by CheckOutput) and those read after parsing.
struct RenderWords {
    std::vector<std::string> inputs;
    int jobs = 1;
    std::string format;
    OptionWords given;
    std::string inputs_from, shard, progress;
    LookWords look;
};

CLI::App* AddRender(CLI::App& app, RenderOptions& render, RenderWords& words);

// Reads the words that were given into the options, checks what goes together and the kind of
// output, and answers one render or a batch; throws HostError for a mistake.
std::variant<RenderOptions, RenderBatch> ReadRenderWords(const CLI::App& command,
                                                         RenderWords& words, RenderOptions& render);

} // namespace lumora::host
