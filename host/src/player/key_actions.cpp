/*
 * Keeps the player's key bindings in one table and draws both the input handling and the help from
 * it, so a new row works and is listed at once. ActionForKey searches the key codes, while the
 * help functions format the two text columns for a list, the overlay and a sentence. A
 * double-click is handled apart from the table, in ActionForClick.
 */
#include "player/key_actions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace lumora::host {

namespace {

// Nothing checks keys against keys_text, so the two are changed together. The order of the rows is
// the order of the help.
struct Binding {
    Action action;
    std::array<SDL_Keycode, 2> keys; // SDLK_UNKNOWN where a binding has one key
    const char* keys_text;           // as a person reads them, alternatives joined by " or "
    const char* what;                // a seek's distance follows it
};

// clang-format off
constexpr Binding Bindings[] = {
    {Action::ToggleMode,  {SDLK_t, SDLK_TAB},         "T or Tab",          "toggle mode"},
    {Action::ResetShow,   {SDLK_r, SDLK_UNKNOWN},     "R",                 "reset show"},
    {Action::TrailClear,  {SDLK_1, SDLK_KP_1},        "1",                 "trail clear"},
    {Action::TrailKeep,   {SDLK_2, SDLK_KP_2},        "2",                 "trail keep"},
    {Action::TrailFade,   {SDLK_3, SDLK_KP_3},        "3",                 "trail fade"},
    {Action::Fullscreen,  {SDLK_f, SDLK_UNKNOWN},     "F or double-click", "fullscreen"},
    {Action::SeekBack,    {SDLK_LEFT, SDLK_UNKNOWN},  "Left",              "back"},
    {Action::SeekForward, {SDLK_RIGHT, SDLK_UNKNOWN}, "Right",             "forward"},
    {Action::Pause,       {SDLK_SPACE, SDLK_p},       "Space or P",        "pause"},
    {Action::Screenshot,  {SDLK_s, SDLK_UNKNOWN},     "S",                 "screenshot"},
    {Action::Info,        {SDLK_i, SDLK_UNKNOWN},     "I",                 "info line"},
    {Action::Help,        {SDLK_h, SDLK_QUESTION},    "H or ?",            "the keys"},
    {Action::Quit,        {SDLK_q, SDLK_ESCAPE},      "Q or Esc",          "quit"},
};
// clang-format on

bool IsSeek(Action action) {
    return action == Action::SeekBack || action == Action::SeekForward;
}

std::string What(const Binding& binding) {
    std::string what = binding.what;
    if (IsSeek(binding.action)) {
        char seconds[32];
        // %g drops trailing zeros: a distance of 5 would read "back 5 s".
        std::snprintf(seconds, sizeof seconds, " %g s", SeekSeconds);
        what += seconds;
    }
    return what;
}

// The overlay's font has capitals only, and two spaces read as "or" on it.
std::string ForOverlay(std::string_view words) {
    std::string text;
    for (size_t at = 0; at < words.size(); ++at) {
        // "T or Tab" becomes "T  TAB". The spaces are part of the match, so the "or" inside
        // "forward" stays.
        if (words.substr(at).starts_with(" or ")) {
            text += "  ";
            // With the loop's own step this passes the four characters of " or ".
            at += 3;
        } else {
            // toupper is undefined for a negative char, hence the cast to unsigned char.
            text += static_cast<char>(std::toupper(static_cast<unsigned char>(words[at])));
        }
    }
    return text;
}

} // namespace

Action ActionForKey(const SDL_KeyboardEvent& key) {
    SDL_Keycode code = key.keysym.sym;
    // '?' is Shift and '/' on most layouts.
    if (code == SDLK_SLASH && (key.keysym.mod & KMOD_SHIFT) != 0) {
        code = SDLK_QUESTION;
    }
    for (const Binding& binding : Bindings) {
        for (SDL_Keycode bound : binding.keys) {
            // A key that SDL cannot name arrives as SDLK_UNKNOWN and would otherwise match the
            // first row with an empty second key.
            if (bound != SDLK_UNKNOWN && bound == code) {
                // A held key goes on seeking, but its repeats must not flip a toggle such as pause
                // or fullscreen back and forth.
                return key.repeat != 0 && !IsSeek(binding.action) ? Action::None : binding.action;
            }
        }
    }
    return Action::None;
}

Action ActionForClick(const SDL_MouseButtonEvent& button) {
    // Exactly 2, so a third quick click does not switch fullscreen back.
    return button.button == SDL_BUTTON_LEFT && button.clicks == 2 ? Action::Fullscreen
                                                                  : Action::None;
}

std::vector<KeyWords> KeyBindingWords() {
    std::vector<KeyWords> words;
    for (const Binding& binding : Bindings) {
        words.push_back({binding.keys_text, What(binding)});
    }
    return words;
}

std::vector<std::string> KeyHelpLines() {
    std::vector<std::string> lines;
    size_t widest = 0;
    for (const Binding& binding : Bindings) {
        // Measured on the overlay's text, which is shorter: "F or double-click" has 17 characters
        // but 15 there, so the descriptions start after 18.
        widest = std::max(widest, ForOverlay(binding.keys_text).size());
    }
    for (const Binding& binding : Bindings) {
        std::string line = ForOverlay(binding.keys_text);
        line.resize(widest + 3, ' ');
        lines.push_back(line + ForOverlay(What(binding)));
    }
    return lines;
}

std::string KeyHelpSentence() {
    std::string sentence = "Keys:";
    for (const KeyWords& binding : KeyBindingWords()) {
        // 5 is the length of "Keys:", which gives the first binding a space and the later ones a
        // comma; the two change together.
        sentence += (sentence.size() > 5 ? ", " : " ") + binding.keys + " " + binding.what;
    }
    return sentence + ".";
}

} // namespace lumora::host
