// The command line: `lumora info` and `lumora render`, their options and their defaults.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "output_format.h"
#include "render_plan.h"

namespace lumora::host {

struct InfoCommand {
    std::string plugin; // empty: the default module
};

struct RenderCommand {
    std::string audio; // empty: the built-in demo signal
    std::string output;
    std::optional<OutputFormat> format;
    std::string plugin;
    int32_t width = 640;
    int32_t height = 480;
    FrameRate fps;
    double start = 0;
    std::optional<double> duration; // default: to the end of the audio
    int32_t scale = 1;
    std::optional<double> toggle_every;
    std::vector<double> toggle_at;
    Trail trail = Trail::Clear;
    SampleMapping mapping = SampleMapping::Offset;
    std::string sheet;
    int crf = -1;
    std::string preset = "medium";
    bool force = false;
};

struct ExitNow {
    int status; // help or version was printed, or the command line was wrong (message printed)
};

using Command = std::variant<InfoCommand, RenderCommand, ExitNow>;

Command ParseCommandLine(int argc, char** argv);

// The option parsers, each throwing HostError with a one-line message.
void ParseSize(const std::string& text, int32_t& width, int32_t& height);
FrameRate ParseFrameRate(const std::string& text);
double ParseTime(const std::string& text);             // seconds, m:ss or h:mm:ss
std::vector<double> ParseTimes(const std::string& text); // comma-separated times

} // namespace lumora::host
