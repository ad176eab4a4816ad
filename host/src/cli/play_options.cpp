#include "cli/play_options.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <system_error>

#include "audio/demo_signal.h"
#include "base/host_error.h"
#include "cli/help_text.h"
#include "cli/option_values.h"

namespace lumora::host {

namespace {

constexpr double MaxAvOffsetMs = 10000;

} // namespace

// The help text shows each default from the initialisers of PlayOptions.
CLI::App* AddPlay(CLI::App& app, PlayOptions& play, PlayWords& words,
                  const std::string& plugin_help) {
    const PlayOptions defaults;
    CLI::App* c = app.add_subcommand(
        "play", "Play SONG (or the built-in demo signal) in a window, drawn live as it is heard");
    c->add_option("song", play.audio,
                  "Sound file to play through the default output; without it, the built-in " +
                      NumberText(DemoSeconds) + "-second demo signal");
    c->add_option("--capture", play.capture,
                  "Draw what a capture device hears instead of playing a song: without SOURCE "
                  "the default output's monitor (what the computer plays), 'mic' the default "
                  "input, or a name that `lumora devices` lists")
        ->expected(0, 1)
        ->type_name("[SOURCE]");
    c->add_option("--plugin", play.plugin, plugin_help);
    c->add_option("--size", words.size,
                  "Fix the picture the plug-in draws at WIDTHxHEIGHT, enlarged by whole steps to "
                  "fit the window [the window's size in pixels]");
    c->add_flag("--fullscreen", play.fullscreen, "Start in borderless fullscreen");
    c->add_option("--fps", words.fps, "Cap the frames a second [the display's rate]");
    c->add_option(
        "--start", words.start,
        WithDefault("Where in the song to begin, seconds or m:ss", NumberText(defaults.start)));
    c->add_option("--duration", words.duration,
                  "How much to play, or to capture [to the end of the song; until quit]");
    c->add_flag("--loop", play.loop, "Start again at --start after the end instead of quitting");
    c->add_option("--av-offset", play.av_offset_ms,
                  WithDefault("Shift the picture against the sound by MS milliseconds (at most " +
                                  NumberText(MaxAvOffsetMs) +
                                  " either way); positive when the picture lags the sound",
                              NumberText(defaults.av_offset_ms)))
        ->type_name("MS")
        ->check(CLI::Range(-MaxAvOffsetMs, MaxAvOffsetMs).description(""));
    c->add_option("--trail", words.trail,
                  WithDefault("Before each frame: clear, keep or fade (keys 1, 2, 3)",
                              std::string(TrailName(defaults.trail))));
    c->add_option("--samples", words.samples,
                  WithDefault("Sample bytes: offset or signed",
                              std::string(SampleMappingName(defaults.mapping))));
    c->footer("Keys: T or Tab toggle mode, R reset, 1 2 3 trail clear keep fade, F or double-click "
              "fullscreen, Left Right seek 5 s, Space or P pause, S screenshot, I info, H or ? "
              "keys, Q or Esc quit.");
    return c;
}

CLI::App* AddDevices(CLI::App& app) {
    return app.add_subcommand(
        "devices", "List what `lumora play --capture` can draw: the outputs' monitors and the "
                   "inputs, the defaults marked");
}

void ReadPlayWords(const CLI::App& c, const PlayWords& words, PlayOptions& play) {
    const auto given = [&](const char* option) { return c.count(option) > 0; };
    if (given("--capture")) {
        // `--capture song.wav` takes the song for the source's name.
        std::error_code ec;
        if (!play.audio.empty() || std::filesystem::is_regular_file(play.capture, ec)) {
            throw HostError("give a SONG or --capture, not both");
        }
        play.source = PlaySource::Capture;
        for (const char* option : {"--start", "--loop"}) {
            if (given(option)) {
                throw HostError(std::string(option) +
                                " needs a SONG; it does not go with --capture");
            }
        }
    }
    if (given("--size")) {
        int32_t width = 0;
        int32_t height = 0;
        ParseSize(words.size, width, height);
        play.width = width;
        play.height = height;
    }
    if (given("--fps")) {
        play.fps = ParseFrameRate(words.fps);
    }
    if (given("--start")) {
        play.start = ParseTime(words.start);
    }
    if (given("--duration")) {
        play.duration = ParseLength("--duration", words.duration);
    }
    if (given("--trail")) {
        play.trail = ParseTrail(words.trail);
    }
    if (given("--samples")) {
        play.mapping = ParseSampleMapping(words.samples);
    }
}

} // namespace lumora::host
