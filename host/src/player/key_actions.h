// The player's keys: which key does what, and the help text shown by H, from one table.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace lumora::host {

enum class Action {
    None,
    ToggleMode,
    ResetShow,
    TrailClear,
    TrailKeep,
    TrailFade,
    Fullscreen,
    SeekBack,
    SeekForward,
    Pause,
    Screenshot,
    Info,
    Help,
    Quit,
};

// The action of a key press; a held key repeats only the seeks.
Action ActionForKey(const SDL_KeyboardEvent& key);

// A double-click of the left button switches fullscreen.
Action ActionForClick(const SDL_MouseButtonEvent& button);

// One line per binding: the keys, then what they do.
std::vector<std::string> KeyHelpLines();

// How far Left and Right move the song.
inline constexpr double SeekSeconds = 5.0;

} // namespace lumora::host
