// The command line: `lumora info`, `lumora render`, `lumora play`, `lumora stream` and
// `lumora devices`, their options and their defaults. Each default is written once, as an
// initialiser below; the help text shows it from there. The parser prints nothing: it answers
// what to run, what to print, or what is wrong.
#pragma once

#include <string>
#include <variant>

#include "cli/play_options.h"
#include "cli/render_options.h"
#include "cli/stream_options.h"

namespace lumora::host {

struct InfoOptions {
    std::string plugin; // empty: the default module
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
