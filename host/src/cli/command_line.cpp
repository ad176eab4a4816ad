#include "command_line.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "host_error.h"
#include "trail.h"

namespace lumora::host {

namespace {

constexpr int32_t MaxSide = 8192;

bool ParseDouble(std::string_view text, double& value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

bool ParseInt(std::string_view text, int64_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

const char* Description =
    "Renders sound into video through a Lumora visual plug-in (lumora.so beside this program "
    "by default).";

} // namespace

void ParseSize(const std::string& text, int32_t& width, int32_t& height) {
    const size_t x = text.find_first_of("xX");
    int64_t w = 0;
    int64_t h = 0;
    if (x == std::string::npos || !ParseInt(std::string_view(text).substr(0, x), w) ||
        !ParseInt(std::string_view(text).substr(x + 1), h)) {
        throw HostError("--size " + text + ": expected WIDTHxHEIGHT, like 640x480");
    }
    if (w < 1 || w > MaxSide || h < 3 || h > MaxSide) {
        throw HostError("--size " + text + ": width must be 1.." + std::to_string(MaxSide) +
                        " and height 3.." + std::to_string(MaxSide));
    }
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
}

FrameRate ParseFrameRate(const std::string& text) {
    FrameRate rate;
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        if (!ParseInt(std::string_view(text).substr(0, slash), rate.num) ||
            !ParseInt(std::string_view(text).substr(slash + 1), rate.den) || rate.num < 1 ||
            rate.den < 1) {
            throw HostError("--fps " + text + ": expected a rate like 60, 29.97 or 30000/1001");
        }
    } else {
        double value = 0;
        if (!ParseDouble(text, value)) {
            throw HostError("--fps " + text + ": expected a rate like 60, 29.97 or 30000/1001");
        }
        rate.num = std::llround(value * 1000);
        rate.den = 1000;
        for (int64_t d : {2, 5}) {
            while (rate.den % d == 0 && rate.num % d == 0) {
                rate.num /= d;
                rate.den /= d;
            }
        }
    }
    if (rate.Value() < 1 || rate.Value() > 1000) {
        throw HostError("--fps " + text + ": the rate must lie between 1 and 1000");
    }
    return rate;
}

double ParseTime(const std::string& text) {
    double total = 0;
    size_t from = 0;
    int parts = 0;
    while (true) {
        const size_t colon = text.find(':', from);
        const std::string_view part =
            std::string_view(text).substr(from, colon == std::string::npos ? colon : colon - from);
        double value = 0;
        if (!ParseDouble(part, value) || value < 0 || ++parts > 3 ||
            (parts > 1 && value >= 60)) {
            throw HostError("bad time " + text + ": expected seconds (12.5), m:ss or h:mm:ss");
        }
        total = total * 60 + value;
        if (colon == std::string::npos) {
            return total;
        }
        from = colon + 1;
    }
}

std::vector<double> ParseTimes(const std::string& text) {
    std::vector<double> times;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t comma = text.find(',', from);
        times.push_back(ParseTime(text.substr(from, comma == std::string::npos ? comma : comma - from)));
        if (comma == std::string::npos) {
            break;
        }
        from = comma + 1;
    }
    return times;
}

Command ParseCommandLine(int argc, char** argv) {
    CLI::App app(Description, "lumora");
    app.set_version_flag("--version", "lumora " LUMORA_VERSION);
    app.require_subcommand(1);

    InfoCommand info;
    CLI::App* info_app = app.add_subcommand("info", "Load the plug-in and print its descriptor");
    info_app->add_option("--plugin", info.plugin, "Plug-in module to load (default: lumora.so "
                                                  "beside this program, or ../lib/lumora/)");

    RenderCommand render;
    std::string format, size = "640x480", fps = "60", start = "0", duration, toggle_every,
                toggle_at, trail = "clear", samples = "offset";
    CLI::App* r = app.add_subcommand("render", "Render AUDIO (or the built-in demo signal) to OUTPUT");
    r->add_option("audio", render.audio,
                  "Sound file (WAV, FLAC, Ogg Vorbis, Opus, MP3, ...); without it, a built-in "
                  "20-second demo signal");
    r->add_option("-o,--output", render.output,
                  "out.mp4 | .mkv | .webm | .gif | frames/%05d.png (needed unless -f null)");
    r->add_option("-f,--format", format,
                  "mp4, mkv, webm, gif, png or null (default: from OUTPUT's name; null draws "
                  "every frame and throws it away)");
    r->add_option("--plugin", render.plugin, "Plug-in module to load (default: lumora.so beside "
                                             "this program)");
    r->add_option("--size", size, "Picture the plug-in draws, WIDTHxHEIGHT (default 640x480)");
    r->add_option("--fps", fps, "Frames a second: 60, 29.97 or 30000/1001 (default 60)");
    r->add_option("--start", start, "Where in the audio to begin, seconds or m:ss (default 0)");
    r->add_option("--duration", duration, "How much to render (default: to the end of the audio)");
    r->add_option("--scale", render.scale,
                  "Enlarge the picture N times, nearest neighbour, for big screens (default 1)")
        ->check(CLI::Range(1, 16));
    r->add_option("--toggle-every", toggle_every,
                  "Switch programme (ToggleMode) every SECONDS of the render (default: never)");
    r->add_option("--toggle-at", toggle_at,
                  "Switch programme at these render times, T1,T2,... (seconds or m:ss)");
    r->add_option("--trail", trail,
                  "Before each frame: clear (black, default), keep (traces pile up, blank "
                  "frames hold the picture) or fade (short trails)");
    r->add_option("--samples", samples,
                  "Sample bytes: offset (8-bit offset binary, silence 128; default) or signed "
                  "(two's complement, silence 0)");
    r->add_option("--sheet", render.sheet,
                  "Also write a contact sheet FILE.png: one labelled frame from each segment of "
                  "both programmes");
    r->add_option("--crf", render.crf, "Encoder quality (default 20 for H.264, 32 for VP9)")
        ->check(CLI::Range(0, 63));
    r->add_option("--preset", render.preset, "H.264 encoder preset (default medium)");
    r->add_flag("-y,--force", render.force, "Overwrite existing output");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            return ExitNow{app.exit(e)};
        }
        std::string message = e.what();
        if (const size_t newline = message.find('\n'); newline != std::string::npos) {
            message.resize(newline);
        }
        std::cerr << "lumora: " << message << " (see lumora --help)\n";
        return ExitNow{2};
    }
    if (info_app->parsed()) {
        return info;
    }

    if (!format.empty()) {
        render.format = FormatFromName(format);
        if (!render.format) {
            throw HostError("-f " + format + ": unknown format (mp4, mkv, webm, gif, png, null)");
        }
    }
    ParseSize(size, render.width, render.height);
    render.fps = ParseFrameRate(fps);
    render.start = ParseTime(start);
    if (!duration.empty()) {
        render.duration = ParseTime(duration);
        if (*render.duration <= 0) {
            throw HostError("--duration " + duration + ": must be more than 0");
        }
    }
    if (!toggle_every.empty()) {
        double every = 0;
        every = ParseTime(toggle_every);
        if (every <= 0) {
            throw HostError("--toggle-every " + toggle_every + ": must be more than 0");
        }
        render.toggle_every = every;
    }
    if (!toggle_at.empty()) {
        render.toggle_at = ParseTimes(toggle_at);
    }
    if (!ParseTrail(trail, render.trail)) {
        throw HostError("--trail " + trail + ": expected clear, keep or fade");
    }
    if (!ParseSampleMapping(samples, render.mapping)) {
        throw HostError("--samples " + samples + ": expected offset or signed");
    }
    return render;
}

} // namespace lumora::host
