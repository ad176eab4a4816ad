// The command line of `lumora play` and `lumora devices`: their options and defaults. Each
// default is written once, as an initialiser below or in SharedOptions; the help text shows it
// from there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/shared_options.h"
#include "frame/frame_rate.h"

namespace CLI {
class App;
}

namespace lumora::host {

// Where the sound of `lumora play` comes from.
enum class PlaySource {
    Song,    // a file, or the built-in demo signal when none is given
    Capture, // a capture device: what the computer plays, a microphone, or a named device
};

// The shared ones (plug-in, duration, trail, samples) in SharedOptions.
struct PlayOptions : SharedOptions {
    PlaySource source = PlaySource::Song;
    std::string audio;   // the song; empty: the built-in demo signal
    double start = 0;    // seconds into the song
    std::string capture; // empty: the default output's monitor; "mic": the default input
    // The picture the plug-in draws, enlarged by whole steps; none: the window's size in pixels.
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::optional<FrameRate> fps; // a cap; none: the display's rate
    bool fullscreen = false;
    bool loop = false;
    double av_offset_ms = 0; // positive: the picture takes samples from later in the sound
};

struct DevicesOptions {};

// `--capture mic`: the default input.
inline constexpr const char* CaptureMic = "mic";

CLI::App* AddPlay(CLI::App& app, PlayOptions& play, OptionWords& words);
CLI::App* AddDevices(CLI::App& app);

// Reads the words that were given into the options and checks what goes together; throws
// HostError for a mistake.
void ReadPlayWords(const CLI::App& command, const OptionWords& words, PlayOptions& play);

} // namespace lumora::host
