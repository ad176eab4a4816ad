// The options that `lumora render`, `lumora play` and `lumora stream` share: their fields, each
// default written once as an initialiser, and one function that adds each option to a subcommand.
// The help text of a field with a default shows it from there; an optional field's help says what
// none means.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "cli/help_text.h"
#include "frame/frame_rate.h"
#include "frame/value_names.h"
#include "output/output_format.h"

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace lumora::host {

struct SharedOptions {
    std::string plugin;             // empty: the default module
    std::optional<double> duration; // none: to the end of the sound (or until quit, capturing)
    Trail trail = TrailOption.fallback;
    SampleMapping mapping = SampleMappingOption.fallback;
};

// The words of the options that are read after the whole command line is parsed, so that a
// mistake in the line itself (an unknown option, a missing value) and --help come first.
class OptionWords {
  public:
    // Adds option name to command; its word, when given, is read by read.
    CLI::Option* Add(CLI::App& command, const std::string& name, const std::string& help,
                     std::function<void(const std::string&)> read);
    // Reads the word of each option that was given, in the order they were added; throws
    // HostError for a bad one.
    void Read() const;

  private:
    struct Word {
        CLI::Option* option = nullptr;
        std::string text; // CLI11 writes here: a deque keeps each in place
        std::function<void(const std::string&)> read;
    };
    std::deque<Word> words_;
};

void AddPluginOption(CLI::App& command, std::string& plugin);
inline constexpr int32_t MaxScale = 16; // --scale

// --size WIDTHxHEIGHT or a size's name, and --fps, for the commands that encode video: the help
// names the sizes and the default is the value's.
void AddSizeOption(CLI::App& command, OptionWords& words, int32_t& width, int32_t& height);
void AddSizeOption(CLI::App& command, OptionWords& words, std::optional<int32_t>& width,
                   std::optional<int32_t>& height, const std::string& help,
                   const std::string& none);
void AddFpsOption(CLI::App& command, OptionWords& words, FrameRate& fps);
void AddFpsOption(CLI::App& command, OptionWords& words, std::optional<FrameRate>& fps,
                  const std::string& help, const std::string& none);
void AddStartOption(CLI::App& command, OptionWords& words, double& start, const std::string& help);
void AddDurationOption(CLI::App& command, OptionWords& words, std::optional<double>& duration,
                       const std::string& help, const std::string& none);
// --trail and --samples, their help made from the option's table; note follows the values.
void AddTrailOption(CLI::App& command, OptionWords& words, Trail& trail, ValuesShown shown,
                    const std::string& note = {});
void AddSamplesOption(CLI::App& command, OptionWords& words, SampleMapping& mapping,
                      ValuesShown shown);
// --scale N, from 1 to MaxScale; the default is scale's value.
void AddScaleOption(CLI::App& command, int32_t& scale);
// The picture a command encodes, of render and stream alike: width x height drawn, enlarged
// scale times. Throws HostError when a side would pass MaxOutputSide or, for a video format, what
// its encoder takes.
void CheckEncodedPicture(int32_t width, int32_t height, int32_t scale, OutputFormat format);
// --preset, the H.264 encoder's; the default is preset's value.
void AddPresetOption(CLI::App& command, std::string& preset);

} // namespace lumora::host
