#include "player/key_actions.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lumora::host {

namespace {

struct Binding {
    Action action;
    std::array<SDL_Keycode, 2> keys; // SDLK_UNKNOWN where a binding has one key
    const char* label;
    const char* what;
};

// clang-format off
constexpr Binding Bindings[] = {
    {Action::ToggleMode,  {SDLK_t, SDLK_TAB},         "T  TAB",      "TOGGLE MODE"},
    {Action::ResetShow,   {SDLK_r, SDLK_UNKNOWN},     "R",           "RESET SHOW"},
    {Action::TrailClear,  {SDLK_1, SDLK_KP_1},        "1",           "TRAIL CLEAR"},
    {Action::TrailKeep,   {SDLK_2, SDLK_KP_2},        "2",           "TRAIL KEEP"},
    {Action::TrailFade,   {SDLK_3, SDLK_KP_3},        "3",           "TRAIL FADE"},
    {Action::Fullscreen,  {SDLK_f, SDLK_UNKNOWN},     "F  2 CLICKS", "FULLSCREEN"},
    {Action::SeekBack,    {SDLK_LEFT, SDLK_UNKNOWN},  "LEFT",        "BACK 5 S"},
    {Action::SeekForward, {SDLK_RIGHT, SDLK_UNKNOWN}, "RIGHT",       "FORWARD 5 S"},
    {Action::Pause,       {SDLK_SPACE, SDLK_p},       "SPACE  P",    "PAUSE"},
    {Action::Screenshot,  {SDLK_s, SDLK_UNKNOWN},     "S",           "SCREENSHOT PNG"},
    {Action::Info,        {SDLK_i, SDLK_UNKNOWN},     "I",           "INFO LINE"},
    {Action::Help,        {SDLK_h, SDLK_QUESTION},    "H  ?",        "THESE KEYS"},
    {Action::Quit,        {SDLK_q, SDLK_ESCAPE},      "Q  ESC",      "QUIT"},
};
// clang-format on

} // namespace

Action ActionForKey(const SDL_KeyboardEvent& key) {
    SDL_Keycode code = key.keysym.sym;
    // '?' is Shift and '/' on most layouts.
    if (code == SDLK_SLASH && (key.keysym.mod & KMOD_SHIFT) != 0) {
        code = SDLK_QUESTION;
    }
    for (const Binding& binding : Bindings) {
        for (SDL_Keycode bound : binding.keys) {
            if (bound != SDLK_UNKNOWN && bound == code) {
                const bool seek =
                    binding.action == Action::SeekBack || binding.action == Action::SeekForward;
                return key.repeat != 0 && !seek ? Action::None : binding.action;
            }
        }
    }
    return Action::None;
}

Action ActionForClick(const SDL_MouseButtonEvent& button) {
    return button.button == SDL_BUTTON_LEFT && button.clicks == 2 ? Action::Fullscreen
                                                                  : Action::None;
}

std::vector<std::string> KeyHelpLines() {
    std::vector<std::string> lines;
    size_t widest = 0;
    for (const Binding& binding : Bindings) {
        widest = std::max(widest, std::string_view(binding.label).size());
    }
    for (const Binding& binding : Bindings) {
        std::string line = binding.label;
        line.resize(widest + 3, ' ');
        lines.push_back(line + binding.what);
    }
    return lines;
}

} // namespace lumora::host
