#include "cli/stream_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "base/host_error.h"
#include "base/masked_url.h"
#include "cli/help_text.h"
#include "cli/input_list.h"
#include "cli/named_sizes.h"
#include "cli/option_values.h"
#include "encoder/encoder_settings.h"

namespace lumora::host {

namespace {

constexpr int64_t LeastBitrate = 100'000;
constexpr int64_t MostBitrate = 100'000'000;
constexpr double MostKeyframeInterval = 20;
// The name --capture gives the input (stream/stream_input.h reads it back).
constexpr const char* CapturePrefix = "capture:";

struct TargetName {
    const char* start; // the URL's scheme with "://", or empty
    const char* end;   // the name's extension, or empty
    StreamTarget target;
};

constexpr TargetName TargetNames[] = {
    {"rtmp://", "", StreamTarget::Rtmp}, {"rtmps://", "", StreamTarget::Rtmp},
    {"srt://", "", StreamTarget::Srt},   {"udp://", "", StreamTarget::Udp},
    {"", ".m3u8", StreamTarget::Hls},    {"", ".ts", StreamTarget::TsFile},
    {"", ".mkv", StreamTarget::MkvFile}, {"", ".flv", StreamTarget::FlvFile},
};

} // namespace

StreamTarget StreamTargetOf(const std::string& output) {
    for (const TargetName& name : TargetNames) {
        const std::string_view start = name.start;
        if (!start.empty() && output.starts_with(start)) {
            return name.target;
        }
    }
    if (output.find("://") == std::string::npos) {
        const std::string extension = std::filesystem::path(output).extension().string();
        for (const TargetName& name : TargetNames) {
            if (*name.end != '\0' && extension == name.end) {
                return name.target;
            }
        }
    }
    throw HostError("-o " + MaskedUrl(output) +
                    ": give rtmp://, rtmps://, srt://, udp://, a playlist .m3u8, or a recording "
                    ".ts, .mkv or .flv");
}

int64_t ParseBitrate(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    double unit = 1;
    const char* rest = result.ptr;
    if (rest != end && (*rest == 'k' || *rest == 'K')) {
        unit = 1e3;
        ++rest;
    } else if (rest != end && (*rest == 'm' || *rest == 'M')) {
        unit = 1e6;
        ++rest;
    }
    const double bits = value * unit;
    if (text.empty() || result.ec != std::errc() || rest != end || !std::isfinite(bits) ||
        bits < static_cast<double>(LeastBitrate) || bits > static_cast<double>(MostBitrate)) {
        throw HostError("--bitrate " + text + ": expected bits a second from 100k to 100M, like " +
                        "4500k or 6M");
    }
    return std::llround(bits);
}

// The help text shows each default from the initialisers of StreamOptions.
CLI::App* AddStream(CLI::App& app, StreamOptions& s, StreamWords& words) {
    CLI::App* c = app.add_subcommand(
        "stream", "Stream INPUTs live, drawn and encoded as they play, to a server (rtmp://, "
                  "srt://, udp://), an HLS folder or a recording file");
    c->add_option("input", s.inputs,
                  "Sound files, played in order; http:// and https:// internet radio streams; "
                  "'-' for a list of them on standard input");
    c->add_option("-o,--output", s.output,
                  "rtmp://HOST/APP (the key from --key-file or $" + std::string(StreamKeyVariable) +
                      ") | rtmps:// | srt://HOST:PORT | udp://HOST:PORT | folder/live.m3u8 | "
                      "recording .ts | .mkv | .flv")
        ->required();
    c->add_option("--inputs-from", s.inputs_from,
                  "Also play the inputs listed in FILE, one a line, read again at each pass so "
                  "that it can be edited while it plays ('-': standard input, read once)")
        ->type_name("FILE");
    c->add_option("--capture", words.capture,
                  "Stream what a capture device hears: without SOURCE the default output's "
                  "monitor (what the computer plays), 'mic' the default input, or a name that "
                  "`lumora devices` lists")
        ->expected(0, 1)
        ->type_name("[SOURCE]");
    c->add_flag("--loop", s.loop, "Play the list again and again");
    c->add_flag("--shuffle", s.shuffle, "Shuffle the list at each pass");
    AddPluginOption(*c, s.plugin);
    AddSizeOption(*c, words.given, s.width, s.height);
    AddFpsOption(*c, words.given, s.fps);
    AddScaleOption(*c, s.scale);
    AddDurationOption(*c, words.given, s.duration, "How long to stream", "until stopped");
    AddTrailOption(*c, words.given, s.trail, ValuesShown::WithHelp);
    AddSamplesOption(*c, words.given, s.mapping, ValuesShown::WithHelp);
    AddLookOptions(*c, s.look, words.look);
    c->add_option("--bitrate", words.bitrate,
                  WithDefault("Video bits a second, like 4500k or 6M",
                              std::to_string(s.bitrate / 1000) + "k"))
        ->type_name("RATE");
    c->add_option("--keyframe-interval", s.keyframe_interval,
                  WithDefault("Seconds between key frames", NumberText(s.keyframe_interval)))
        ->type_name("SECONDS")
        ->check(CLI::Range(0.1, MostKeyframeInterval).description(""));
    AddPresetOption(*c, s.preset);
    c->add_option("--sample-rate", s.sample_rate,
                  WithDefault("The stream's sound, samples a second; inputs of other rates are "
                              "resampled",
                              std::to_string(s.sample_rate)))
        ->type_name("HZ")
        ->check(CLI::IsMember({22050, 24000, 32000, 44100, 48000}));
    words.given.Add(
        *c, "--reconnect-for",
        "Give up when the server has been gone this long (seconds or m:ss) [never]",
        [&s](const std::string& text) { s.reconnect_for = ParseLength("--reconnect-for", text); });
    c->add_option("--key-file", s.key_file,
                  "Read the stream key from FILE (its first line) and add it to the URL; "
                  "without it, $" +
                      std::string(StreamKeyVariable) +
                      " if set. Never put a key on the command line")
        ->type_name("FILE");
    c->add_option("--ca-file", s.ca_file,
                  "Trust the certificates in FILE (PEM), in place of the system's authorities, "
                  "for an rtmps:// server or an https:// station: a private server's own "
                  "certificate. Every TLS server's certificate is checked")
        ->type_name("FILE")
        ->check(CLI::Validator(CLI::ExistingFile).description(""));
    c->add_option(
         "--progress", words.progress,
         ChoiceHelp(StreamProgressOption, StreamProgressOption.fallback, ValuesShown::WithHelp))
        ->type_name("STYLE");
    c->add_flag("-y,--force", s.force, "Overwrite a recording file or an HLS playlist that exists");
    // The tests' way to a week or a month into a show without waiting for it: hidden (an empty
    // group), and documented only with the tests.
    c->add_option("--test-clock-start", s.clock_start)->check(CLI::NonNegativeNumber)->group("");
    c->add_flag("--test-unpaced", s.unpaced)->group("");
    c->footer("The show's clock is the sound's: when the machine falls behind, frames are "
              "dropped, never sound. A server that goes away is reconnected to, with 1, 2, 4 ... "
              "30 s between tries; a song that cannot be played is named and skipped. A stream "
              "key or password is never shown.");
    return c;
}

void ReadStreamWords(const CLI::App& c, StreamWords& words, StreamOptions& s) {
    const auto given = [&](const char* option) { return c.count(option) > 0; };
    words.given.Read();
    if (given("--size")) {
        DivideNamedSize(c.get_option("--size")->as<std::string>(), s.scale, s.width, s.height);
    }
    ReadLookWords(c, words.look, s.look);
    if (given("--progress")) {
        s.progress = ParseChoice(StreamProgressOption, words.progress);
    }
    if (given("--bitrate")) {
        s.bitrate = ParseBitrate(words.bitrate);
    }
    // "-" in the list, or --inputs-from -, is a list on standard input, read once now.
    std::vector<std::string> inputs;
    for (const std::string& input : s.inputs) {
        if (input == "-") {
            const std::vector<std::string> listed = ReadInputList("-", std::cin);
            inputs.insert(inputs.end(), listed.begin(), listed.end());
        } else {
            inputs.push_back(input);
        }
    }
    if (s.inputs_from == "-") {
        const std::vector<std::string> listed = ReadInputList("-", std::cin);
        inputs.insert(inputs.end(), listed.begin(), listed.end());
        s.inputs_from.clear();
    } else if (!s.inputs_from.empty()) {
        ReadInputList(s.inputs_from, std::cin); // a list that cannot be read is a mistake now
    }
    if (given("--capture")) {
        inputs.push_back(CapturePrefix + words.capture);
    }
    s.inputs = std::move(inputs);
    if (s.inputs.empty() && s.inputs_from.empty()) {
        throw HostError("nothing to stream: give sound files, a radio URL, --inputs-from or "
                        "--capture");
    }
    s.target = StreamTargetOf(s.output);
    if (int64_t{s.width} * s.scale > MaxOutputSide || int64_t{s.height} * s.scale > MaxOutputSide) {
        throw HostError("--size with --scale " + std::to_string(s.scale) +
                        " makes a picture over " + std::to_string(MaxOutputSide) +
                        " pixels a side");
    }
    CheckH264Preset(s.preset);
    if (s.look.Transparent()) {
        throw HostError("--background transparent: a stream has no alpha channel");
    }
    CheckEncoderSize(OutputFormat::Mp4, s.width * s.scale, s.height * s.scale);
}

} // namespace lumora::host
