/*
 * Registers with CLI11 the options that several subcommands share, and checks the size of the
 * picture they lead to. An option that needs its own parser goes through OptionWords: registering
 * it stores the raw word with a callback, and Read, called after CLI11 has parsed the line, hands
 * each given word to its callback, which writes the caller's variable. The plug-in, scale and
 * preset are bound directly, so CLI11 fills them during the parse. Both ways keep references, so
 * the variables must outlive the parse and Read, and must already hold their defaults here,
 * because the help text is built from them.
 */
#include "cli/shared_options.h"

#include <CLI/CLI.hpp>

#include <iterator>
#include <string>
#include <utility>

#include "base/host_error.h"
#include "cli/help_text.h"
#include "cli/named_sizes.h"
#include "cli/option_values.h"
#include "encoder/encoder_settings.h"
#include "encoder/video_format.h"
#include "frame/frame_buffer.h"

namespace lumora::host {

namespace {

constexpr const char* PluginHelp = "Plug-in module to load [lumora.so beside this program, or "
                                   "the installed " LUMORA_INSTALLED_MODULE " from its folder]";

// Both AddSizeOption overloads come through here, so plain and optional targets share one parser.
// set runs only once ParseSize has returned, so a word it throws on leaves the caller's variables
// as they were.
void AddSize(CLI::App& command, OptionWords& words, const std::string& help,
             std::function<void(int32_t, int32_t)> set) {
    words.Add(command, "--size", help, [set = std::move(set)](const std::string& text) {
        int32_t width = 0;
        int32_t height = 0;
        ParseSize(text, width, height);
        set(width, height);
    });
}

void AddFps(CLI::App& command, OptionWords& words, const std::string& help,
            std::function<void(FrameRate)> set) {
    words.Add(command, "--fps", help,
              [set = std::move(set)](const std::string& text) { set(ParseFrameRate(text)); });
}

} // namespace

CLI::Option* OptionWords::Add(CLI::App& command, const std::string& name, const std::string& help,
                              std::function<void(const std::string&)> read) {
    // The Word is created in the container before add_option sees it, because CLI11 keeps a
    // reference to word.text and writes there during the parse; a local would be gone by then. For
    // the same reason a copy of an OptionWords would not work on its own: its options would still
    // write to the original's text.
    Word& word = words_.emplace_back();
    word.read = std::move(read);
    word.option = command.add_option(name, word.text, help);
    return word.option;
}

void OptionWords::Read() const {
    for (const Word& word : words_) {
        // The count tells whether the option was given; the text cannot, since it may be given as
        // an empty word. Without a word the callback is skipped and the variable keeps its
        // default.
        if (word.option->count() > 0) {
            word.read(word.text);
        }
    }
}

void AddPluginOption(CLI::App& command, std::string& plugin) {
    command.add_option("--plugin", plugin, PluginHelp);
}

void AddSizeOption(CLI::App& command, OptionWords& words, int32_t& width, int32_t& height) {
    const std::string help = "Picture the plug-in draws, WIDTHxHEIGHT, or the video's size by "
                             "name (the plug-in then draws it divided by --scale): " +
                             NamedSizesText();
    // The variables are used twice: their present values become the default in the help (1280 and
    // 720 show as 1280x720), and the callback later overwrites them.
    AddSize(command, words, WithDefault(help, std::to_string(width) + "x" + std::to_string(height)),
            [&width, &height](int32_t w, int32_t h) {
                width = w;
                height = h;
            });
}

void AddSizeOption(CLI::App& command, OptionWords& words, std::optional<int32_t>& width,
                   std::optional<int32_t>& height, const std::string& help,
                   const std::string& none) {
    // One word sets both optionals, so this option never leaves a width without a height.
    AddSize(command, words, WithDefault(help, none), [&width, &height](int32_t w, int32_t h) {
        width = w;
        height = h;
    });
}

void AddFpsOption(CLI::App& command, OptionWords& words, FrameRate& fps) {
    AddFps(command, words, WithDefault("Frames a second: 60, 29.97 or 30000/1001", RateText(fps)),
           [&fps](FrameRate rate) { fps = rate; });
}

void AddFpsOption(CLI::App& command, OptionWords& words, std::optional<FrameRate>& fps,
                  const std::string& help, const std::string& none) {
    AddFps(command, words, WithDefault(help, none), [&fps](FrameRate rate) { fps = rate; });
}

void AddStartOption(CLI::App& command, OptionWords& words, double& start, const std::string& help) {
    words.Add(command, "--start", WithDefault(help, NumberText(start)),
              [&start](const std::string& text) { start = ParseTime(text); });
}

void AddDurationOption(CLI::App& command, OptionWords& words, std::optional<double>& duration,
                       const std::string& help, const std::string& none) {
    words.Add(command, "--duration", WithDefault(help, none),
              [&duration](const std::string& text) { duration = ParseLength("--duration", text); });
}

void AddTrailOption(CLI::App& command, OptionWords& words, Trail& trail, ValuesShown shown,
                    const std::string& note) {
    words.Add(command, "--trail", ChoiceHelp(TrailOption, trail, shown, note),
              [&trail](const std::string& text) { trail = ParseChoice(TrailOption, text); });
}

void AddSamplesOption(CLI::App& command, OptionWords& words, SampleMapping& mapping,
                      ValuesShown shown) {
    words.Add(
        command, "--samples", ChoiceHelp(SampleMappingOption, mapping, shown),
        [&mapping](const std::string& text) { mapping = ParseChoice(SampleMappingOption, text); });
}

void AddScaleOption(CLI::App& command, int32_t& scale) {
    // CLI11 converts and range-checks this number itself, so a bad one fails during the parse,
    // before OptionWords::Read runs. The blank description keeps the range out of the help.
    command
        .add_option("--scale", scale,
                    WithDefault("Enlarge the picture N times, nearest neighbour, for big screens",
                                std::to_string(scale)))
        ->type_name("N")
        ->check(CLI::Range(1, MaxScale).description(""));
}

void AddPresetOption(CLI::App& command, std::string& preset) {
    const std::string fastest = H264Presets[0];
    // Indexing -1 from the end takes the last entry, so H264Presets must stay ordered from fastest
    // to smallest for the help to be true.
    const std::string smallest = std::end(H264Presets)[-1];
    command.add_option("--preset", preset,
                       WithDefault("H.264 encoder preset, " + fastest + " (fastest) to " +
                                       smallest + " (smallest)",
                                   preset));
}

void CheckEncodedPicture(int32_t width, int32_t height, int32_t scale, OutputFormat format) {
    // Widening comes before multiplying: a width of 300000000 at scale 16 is 4800000000, which
    // does not fit in 32 bits and could slip under the limit if it wrapped.
    if (int64_t{width} * scale > MaxOutputSide || int64_t{height} * scale > MaxOutputSide) {
        throw HostError("--size with --scale " + std::to_string(scale) + " makes a picture over " +
                        std::to_string(MaxOutputSide) + " pixels a side");
    }
    // The encoder is given the enlarged picture, so 640x360 at scale 3 is checked as 1920x1080.
    // The 32-bit products are formed only after the limit above has held.
    if (IsVideo(format)) {
        CheckEncoderSize(format, width * scale, height * scale);
    }
}

} // namespace lumora::host
