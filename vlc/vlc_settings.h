// The VLC module's options: their words (VLC's configuration keys, "lumora-" and the word), what
// each is for, and the value taken where nobody chose one. The trail, sample bytes and programme
// take the words, help and defaults of frame/value_names.h; the sizes' limits are the module's
// (frame/frame_buffer.h). Nothing of VLC in here: the tests read the same words and times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/frame_rate.h"

namespace lumora::vlc {

// The module's name, as --audio-visual takes it, and the name VLC's lists show.
inline constexpr const char* ModuleName = "lumora";
inline constexpr const char* ShortName = "Lumora";

// Every option's key starts with the module's name, as VLC's modules' keys do.
inline std::string OptionKey(std::string_view word) {
    return std::string(ModuleName) + "-" + std::string(word);
}

inline constexpr const char* WidthWord = "width";
inline constexpr const char* HeightWord = "height";
inline constexpr const char* FpsWord = "fps";
inline constexpr const char* ModuleWord = "module";

// A player's window: 720p, which VLC scales to its window as it does any video.
inline constexpr int32_t DefaultWidth = 1280;
inline constexpr int32_t DefaultHeight = 720;
// Pictures a second where nobody chose a rate: a player's usual video rate, at half the cost of
// lumora render's default.
inline constexpr host::FrameRate DefaultFps{30, 1};
inline constexpr int32_t MaxFps = 240;

// How long before its time a picture reaches VLC's video output: enough for the output to take
// it and show it on time under load, short enough that after a seek the old position barely
// shows (a picture handed over cannot be taken back).
inline constexpr int64_t HandOverLead = 40'000; // microseconds

} // namespace lumora::vlc
