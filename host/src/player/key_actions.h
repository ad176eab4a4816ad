// The player's keys, from one table: which key does what, the lines that H shows, the keys in
// `lumora play --help` and in docs/play.md (the last two are written there and checked against
// the table by key_actions_test).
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

// How far Left and Right move the song.
inline constexpr double SeekSeconds = 5.0;

// The action of a key press; a held key repeats only the seeks.
Action ActionForKey(const SDL_KeyboardEvent& key);

// A double-click of the left button switches fullscreen.
Action ActionForClick(const SDL_MouseButtonEvent& button);

// One binding in words: "T or Tab", "toggle mode".
struct KeyWords {
    std::string keys;
    std::string what;
};
std::vector<KeyWords> KeyBindingWords();

// The overlay of H, one line per binding: "T  TAB       TOGGLE MODE".
std::vector<std::string> KeyHelpLines();
// The bindings as one sentence: "Keys: T or Tab toggle mode, R reset show, ..., Q or Esc quit."
std::string KeyHelpSentence();

} // namespace lumora::host
