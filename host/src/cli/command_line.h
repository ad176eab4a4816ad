// The command line: `lumora info`, `lumora render`, `lumora play` and `lumora devices`, their
// options and their defaults. Each
// default is written once, as an initialiser below; the help text shows it from there. The
// parser prints nothing: it answers what to run, what to print, or what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/play_options.h"
#include "encoder/encoder_settings.h"
#include "frame/frame_rate.h"
#include "frame/sample_mapping.h"
#include "frame/trail.h"
#include "output/output_format.h"

namespace lumora::host {

struct InfoOptions {
    std::string plugin; // empty: the default module
};

struct RenderOptions {
    std::string audio; // empty: the built-in demo signal
    std::string output;
    OutputFormat format = OutputFormat::Null; // set by the parser: -f, else from the output's name
    std::string plugin;                       // empty: the default module
    int32_t width = 640;
    int32_t height = 480;
    FrameRate fps{60, 1};
    double start = 0;
    std::optional<double> duration; // none: to the end of the audio
    int32_t scale = 1;
    std::optional<double> toggle_every;
    std::vector<double> toggle_at;
    Trail trail = Trail::Clear;
    SampleMapping mapping = SampleMapping::Offset;
    std::string sheet;
    std::optional<int> crf; // none: the codec's own default
    std::string preset = DefaultH264Preset;
    bool force = false;
};

// --help or --version: the text for stdout; the exit status is ExitSuccess.
struct ShowText {
    std::string text;
};

// A command line that cannot be run: one line for stderr; the exit status is ExitUsage.
struct UsageMistake {
    std::string message;
};

using CommandLine =
    std::variant<InfoOptions, RenderOptions, PlayOptions, DevicesOptions, ShowText, UsageMistake>;

// Everything that can be checked from the words alone is checked here: the options' values,
// the kind of output, the picture's size for the encoder.
CommandLine ParseCommandLine(int argc, char** argv);

} // namespace lumora::host
