/*
 * Declares the `stream` subcommand and turns what was typed into the settings of a streaming
 * session. AddStream binds simple options straight to the settings and keeps the others as words;
 * once CLI11 has parsed the line, ReadStreamWords converts those words, merges every source of
 * inputs into one list and checks the combination. Both must be given the same StreamWords and
 * StreamOptions, which have to stay in place in between, because CLI11 and the callbacks hold
 * references into them. Mistakes found after the parse are thrown as HostError.
 */
#include "cli/stream_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <iostream>

#include "base/backoff.h"
#include "base/host_error.h"
#include "cli/help_text.h"
#include "cli/input_list.h"
#include "cli/named_sizes.h"
#include "cli/option_values.h"
#include "encoder/encoder_settings.h"

namespace lumora::host {

// Reads a number, then at most one unit letter, and accepts the text only if nothing is left over.
// "4500k" gives 4500 times 1000, so 4500000; "6Mb" stops at the b and is refused.
int64_t ParseBitrate(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    double unit = 1;
    const char* rest = result.ptr;
    // When no number can be read, the pointer stays at the start, so a lone "k" is consumed here
    // and reaches the end of the text with value 0. That is why result.ec is still tested below.
    if (rest != end && (*rest == 'k' || *rest == 'K')) {
        unit = 1e3;
        ++rest;
    } else if (rest != end && (*rest == 'm' || *rest == 'M')) {
        unit = 1e6;
        ++rest;
    }
    const double bits = value * unit;
    // from_chars accepts "nan" and "inf", and a NaN is neither below nor above a bound, so
    // isfinite has to refuse it. The range is compared as double, before the conversion to an
    // integer, so llround never meets a value too large for it.
    if (text.empty() || result.ec != std::errc() || rest != end || !std::isfinite(bits) ||
        bits < static_cast<double>(LeastStreamBitrate) ||
        bits > static_cast<double>(MostStreamBitrate)) {
        throw HostError("--bitrate " + text + ": expected bits a second from " +
                        BitrateText(LeastStreamBitrate) + " to " + BitrateText(MostStreamBitrate) +
                        ", like 4500k or 6M");
    }
    // Decimal fractions are allowed and rounded to whole bits: "4500.0006k" is 4500000.6 and
    // becomes 4500001.
    return std::llround(bits);
}

// The help text shows each default from the initialisers of StreamSettings.
CLI::App* AddStream(CLI::App& app, StreamOptions& stream, StreamWords& words) {
    StreamSettings& session = stream.session;
    CLI::App* command = app.add_subcommand(
        "stream", "Stream INPUTs live, drawn and encoded as they play, to a server (rtmp://, "
                  "srt://, udp://), an HLS folder or a recording file");
    // The tests' way to a week or a month into a show without waiting for it: hidden (a group
    // with no name, which the help leaves out, blank line and all), and documented only with the
    // tests.
    CLI::Option_group* hidden = command->add_option_group("");
    hidden->add_option("--test-clock-start", session.output.clock_start)
        ->check(CLI::NonNegativeNumber);
    hidden->add_flag("--test-unpaced", session.unpaced);
    // The inputs are not marked as required, since --inputs-from or --capture can supply them
    // instead; ReadStreamWords refuses a command that has none of the three.
    command->add_option(
        "input", session.playlist.inputs,
        "Sound files, played in order; http:// and https:// internet radio streams; "
        "'-' for a list of them on standard input");
    command
        ->add_option("-o,--output", stream.output,
                     "rtmp://HOST/APP (the key from --key-file or $" +
                         std::string(StreamKeyVariable) +
                         ") | rtmps:// | srt://HOST:PORT | udp://HOST:PORT | folder/live.m3u8 | "
                         "recording .ts | .mkv | .flv")
        ->required();
    command
        ->add_option("--inputs-from", session.playlist.inputs_from,
                     "Also play the inputs listed in FILE, one a line, read again at each pass so "
                     "that it can be edited while it plays ('-': standard input, read once)")
        ->type_name("FILE");
    // With zero or one value allowed, a bare --capture leaves words.capture empty, so its presence
    // must be read from the option's count. A word straight after it is taken as SOURCE, not as an
    // input.
    command
        ->add_option("--capture", words.capture,
                     "Stream what a capture device hears: without SOURCE the default output's "
                     "monitor (what the computer plays), 'mic' the default input, or a name that "
                     "`lumora devices` lists")
        ->expected(0, 1)
        ->type_name("[SOURCE]");
    command->add_flag("--loop", session.playlist.loop, "Play the list again and again");
    command->add_flag("--shuffle", session.playlist.shuffle, "Shuffle the list at each pass");
    AddPluginOption(*command, stream.plugin);
    AddSizeOption(*command, words.given, session.width, session.height);
    AddFpsOption(*command, words.given, session.fps);
    AddScaleOption(*command, session.scale);
    AddDurationOption(*command, words.given, session.duration, "How long to stream",
                      "until stopped");
    AddTrailOption(*command, words.given, session.trail, ValuesShown::WithHelp);
    AddSamplesOption(*command, words.given, session.mapping, ValuesShown::WithHelp);
    AddLookOptions(*command, session.look, words.look);
    // Bound to text because CLI11 cannot convert a rate such as 4500k; ParseBitrate does so after
    // the parse, while the help takes its default from session.bitrate now.
    command
        ->add_option(
            "--bitrate", words.bitrate,
            WithDefault("Video bits a second, like 4500k or 6M", BitrateText(session.bitrate)))
        ->type_name("RATE");
    command
        ->add_option(
            "--keyframe-interval", session.output.keyframe_interval,
            WithDefault("Seconds between key frames", NumberText(session.output.keyframe_interval)))
        ->type_name("SECONDS")
        ->check(CLI::Range(0.1, MostKeyframeInterval).description(""));
    AddPresetOption(*command, session.preset);
    command
        ->add_option("--sample-rate", session.sample_rate,
                     WithDefault("The stream's sound, samples a second; inputs of other rates are "
                                 "resampled",
                                 std::to_string(session.sample_rate)))
        ->type_name("HZ")
        // The list's own check takes an empty word for 0 and lets it through.
        ->check(CLI::Validator(
            [](const std::string& text) {
                // For a CLI11 validator an empty result means the word passes, and other text is
                // the error message.
                return text.empty() ? std::string("expected samples a second") : std::string();
            },
            ""))
        ->check(CLI::IsMember(
            std::vector<int>(std::begin(StreamSampleRates), std::end(StreamSampleRates))));
    // Capturing the local reference session captures the settings it refers to, inside stream, so
    // the callback can run after this function has returned.
    words.given.Add(*command, "--reconnect-for",
                    "Give up when the server has been gone this long (seconds or m:ss) [never]",
                    [&session](const std::string& text) {
                        session.output.reconnect_for = ParseLength("--reconnect-for", text);
                    });
    command
        ->add_option("--key-file", stream.key_file,
                     "Read the stream key from FILE (its first line) and add it to the URL; "
                     "without it, $" +
                         std::string(StreamKeyVariable) +
                         " if set. Never put a key on the command line")
        ->type_name("FILE");
    command
        ->add_option("--ca-file", session.ca_file,
                     "Trust the certificates in FILE (PEM), in place of the system's authorities, "
                     "for an rtmps:// server or an https:// station: a private server's own "
                     "certificate. Every TLS server's certificate is checked")
        ->type_name("FILE")
        ->check(CLI::Validator(CLI::ExistingFile).description(""));
    command
        ->add_option(
            "--progress", words.progress,
            ChoiceHelp(StreamProgressOption, StreamProgressOption.fallback, ValuesShown::WithHelp))
        ->type_name("STYLE");
    command->add_flag("-y,--force", session.output.force,
                      "Overwrite a recording file or an HLS playlist that exists");
    command->footer("The show's clock is the sound's: when the machine falls behind, frames are "
                    "dropped, never sound. A server that goes away is reconnected to, with " +
                    BackoffText() +
                    " between tries; a song that cannot be played is named and skipped. A "
                    "stream key or password is never shown.");
    return command;
}

// To be called once CLI11 has parsed the line. The order counts: words are converted first, since
// the size, preset and background checks at the end look at the resulting settings.
void ReadStreamWords(const CLI::App& command, StreamWords& words, StreamOptions& stream) {
    StreamSettings& session = stream.session;
    PlaylistSettings& playlist = session.playlist;
    const auto given = [&](const char* option) { return command.count(option) > 0; };
    words.given.Read();
    // Read has already stored the size, but not whether it was typed as a name or as numbers, so
    // the original word is fetched again. A name means the finished video: 1920x1080 by name with
    // --scale 2 is drawn at 960x540. This has to precede CheckEncodedPicture, which multiplies by
    // the scale again.
    if (given("--size")) {
        DivideNamedSize(command.get_option("--size")->as<std::string>(), session.scale,
                        session.width, session.height);
    }
    ReadLookWords(command, words.look, session.look);
    if (given("--progress")) {
        stream.progress = ParseChoice(StreamProgressOption, words.progress);
    }
    if (given("--bitrate")) {
        session.bitrate = ParseBitrate(words.bitrate);
    }
    // "-" in the list, or --inputs-from -, is a list on standard input, read once now.
    std::vector<std::string> inputs;
    // A "-" is replaced where it stands, which keeps the playing order: a, -, b with x and y
    // listed gives a, x, y, b.
    for (const std::string& input : playlist.inputs) {
        if (input == "-") {
            const std::vector<std::string> listed = ReadInputList("-", std::cin);
            inputs.insert(inputs.end(), listed.begin(), listed.end());
        } else {
            inputs.push_back(input);
        }
    }
    if (playlist.inputs_from == "-") {
        const std::vector<std::string> listed = ReadInputList("-", std::cin);
        inputs.insert(inputs.end(), listed.begin(), listed.end());
        // The entries are now in inputs, so the name is cleared; left set, it would still ask for
        // standard input to be read at each pass.
        playlist.inputs_from.clear();
    } else if (!playlist.inputs_from.empty()) {
        // The entries are dropped and the path is kept, because the file is read again at each
        // pass; this call matters only for the error it may throw.
        ReadInputList(playlist.inputs_from,
                      std::cin); // a list that cannot be read is a mistake now
    }
    // Capture goes in after all files and listed inputs, wherever the option stood on the line.
    // SOURCE is appended to CaptureInputName, which stands alone when none was given.
    if (given("--capture")) {
        inputs.push_back(CaptureInputName + words.capture);
    }
    playlist.inputs = std::move(inputs);
    // A list file still named in inputs_from is enough, even with no other input. A list from
    // standard input was merged and its name cleared above, so only its entries count.
    if (playlist.inputs.empty() && playlist.inputs_from.empty()) {
        throw HostError("nothing to stream: give sound files, a radio URL, --inputs-from or "
                        "--capture");
    }
    session.output.target = StreamTargetOf(stream.output);
    // Mp4 is passed whatever the target is, so that the encoder's own size limits are checked as
    // well as the limit on each side.
    CheckEncodedPicture(session.width, session.height, session.scale, OutputFormat::Mp4);
    CheckH264Preset(session.preset);
    // Can be asked only after ReadLookWords has put the given background into session.look.
    if (session.look.Transparent()) {
        throw HostError("--background transparent: a stream has no alpha channel");
    }
}

} // namespace lumora::host
