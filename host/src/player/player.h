// The live player: one frame per display refresh, each drawn by the plug-in from the samples
// being heard (sound/audio_clock.h), shown in the window with the overlays, while the keys act
// on the show, the sound and the window. Every call to the plug-in comes from this thread, one at
// a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "frame/sample_mapping.h"
#include "frame/trail.h"
#include "lumora/plugin.h"
#include "player/frame_trace.h"
#include "player/picture_layout.h"
#include "player/player_window.h"
#include "sound/sound_feed.h"

namespace lumora::host {

struct PlayerSettings {
    std::optional<PixelSize> picture; // fixed picture size; none: the window's size in pixels
    std::optional<double> fps_cap;
    double av_offset_ms = 0;
    Trail trail = Trail::Clear;
    SampleMapping mapping = SampleMapping::Offset;
    std::filesystem::path screenshot_dir; // empty: the current directory
    // For the trace's start line: the span played, in the feed's sample indices.
    int64_t first = 0;
    int64_t end = 0;
    bool capture = false;
    // The line a toggle shows when the module has no ToggleMode (the same one a render that
    // toggles fails with); the show goes on untoggled.
    std::string no_toggle;
};

enum class PlayerEnd {
    Finished,    // the song ended, or the capture's duration ran out
    Quit,        // Q, Esc or the window closed
    Interrupted, // Ctrl-C or a termination signal
};

struct PlayerOutcome {
    PlayerEnd end = PlayerEnd::Finished;
    PlayFigures figures;
};

// What the user should know while playing: a screenshot's name, or (problem) why one failed.
using PlayerNotice = std::function<void(const std::string& text, bool problem)>;

// Throws HostError when the sound device goes away or the song cannot be decoded.
PlayerOutcome RunPlayer(const PluginDescriptor& plugin, SoundFeed& sound, PlayerWindow& window,
                        const PlayerSettings& settings, FrameTrace& trace,
                        const PlayerNotice& notice);

} // namespace lumora::host
