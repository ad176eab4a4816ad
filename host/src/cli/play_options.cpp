/*
 * Declares the play and devices subcommands and completes play's options once the command line is
 * parsed. AddPlay binds some options straight to PlayOptions and leaves the others as typed in
 * OptionWords. ReadPlayWords then settles whether a song or a capture device is the source, and
 * has the words read. It must be given the subcommand that AddPlay returned, after the parse,
 * because it asks that subcommand which options were typed.
 */
#include "cli/play_options.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <system_error>

#include "audio/demo_signal.h"
#include "base/host_error.h"
#include "cli/help_text.h"

namespace lumora::host {

namespace {

// The limit holds in both directions and is used for the help text as well as the check.
constexpr double MaxAvOffsetMs = 10000;

} // namespace

// The help text shows each default from the initialisers of PlayOptions, the value of play's
// fields before parsing.
CLI::App* AddPlay(CLI::App& app, PlayOptions& play, OptionWords& words) {
    // The parser keeps references to the fields of play and words, so both objects must stay alive
    // and in place until parsing is over.
    CLI::App* c = app.add_subcommand(
        "play", "Play SONG (or the built-in demo signal) in a window, drawn live as it is heard");
    c->add_option("song", play.audio,
                  "Sound file to play through the default output; without it, the built-in " +
                      NumberText(DemoSeconds) + "-second demo signal");
    // SOURCE may be left out, so a bare --capture is valid. A plain word right after it is taken
    // as the source and not as the song, which ReadPlayWords has to allow for.
    c->add_option("--capture", play.capture,
                  "Draw what a capture device hears instead of playing a song: without SOURCE "
                  "the default output's monitor (what the computer plays), 'mic' the default "
                  "input, or a name that `lumora devices` lists")
        ->expected(0, 1)
        ->type_name("[SOURCE]");
    AddPluginOption(*c, play.plugin);
    AddSizeOption(*c, words, play.width, play.height,
                  "Fix the picture the plug-in draws at WIDTHxHEIGHT, enlarged by whole steps to "
                  "fit the window",
                  "the window's size in pixels");
    c->add_flag("--fullscreen", play.fullscreen, "Start in borderless fullscreen");
    AddFpsOption(*c, words, play.fps, "Cap the frames a second", "the display's rate");
    AddStartOption(*c, words, play.start, "Where in the song to begin, seconds or m:ss");
    AddDurationOption(*c, words, play.duration, "How much to play, or to capture",
                      "to the end of the song; until quit");
    c->add_flag("--loop", play.loop, "Start again at --start after the end instead of quitting");
    // The default shown is the field's value at this moment, so play must still hold its
    // initialisers. The help sentence already gives the limit; the emptied description keeps the
    // range check from adding it again.
    c->add_option("--av-offset", play.av_offset_ms,
                  WithDefault("Shift the picture against the sound by MS milliseconds (at most " +
                                  NumberText(MaxAvOffsetMs) +
                                  " either way); positive when the picture lags the sound",
                              NumberText(play.av_offset_ms)))
        ->type_name("MS")
        ->check(CLI::Range(-MaxAvOffsetMs, MaxAvOffsetMs).description(""));
    AddTrailOption(*c, words, play.trail, ValuesShown::WordsOnly, " (keys 1, 2, 3)");
    AddSamplesOption(*c, words, play.mapping, ValuesShown::WordsOnly);
    // The player's key table in words (player/key_actions.cpp); key_actions_test holds the two
    // equal.
    c->footer("Keys: T or Tab toggle mode, R reset show, 1 trail clear, 2 trail keep, 3 trail "
              "fade, F or double-click fullscreen, Left back 5 s, Right forward 5 s, Space or P "
              "pause, S screenshot, I info line, H or ? the keys, Q or Esc quit.");
    return c;
}

// The subcommand gets no options here, so it has no words to read after the parse.
CLI::App* AddDevices(CLI::App& app) {
    return app.add_subcommand(
        "devices", "List what `lumora play --capture` can draw: the outputs' monitors and the "
                   "inputs, the defaults marked");
}

void ReadPlayWords(const CLI::App& c, const OptionWords& words, PlayOptions& play) {
    // Asks whether the option was typed at all, which the field cannot tell: a bare --capture
    // names no source.
    const auto given = [&](const char* option) { return c.count(option) > 0; };
    if (given("--capture")) {
        // `--capture song.wav` takes the song for the source's name.
        std::error_code ec;
        // Catches both orders: with `song.wav --capture` the song is already set, while with
        // `--capture song.wav` the capture name is an existing file. Passing ec makes a failed
        // lookup count as no file instead of throwing a different exception.
        if (!play.audio.empty() || std::filesystem::is_regular_file(play.capture, ec)) {
            throw HostError("give a SONG or --capture, not both");
        }
        play.source = PlaySource::Capture;
        // Both options refer to a place in a song, which a live source does not have. --duration
        // is not in this list because it also limits a capture.
        for (const char* option : {"--start", "--loop"}) {
            if (given(option)) {
                throw HostError(std::string(option) +
                                " needs a SONG; it does not go with --capture");
            }
        }
    }
    // The words come last, so a clash is reported before a bad value: `--capture --start x` is
    // told that --start needs a song, not that x is a bad time.
    words.Read();
}

} // namespace lumora::host
