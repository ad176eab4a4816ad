/*
 * Starts SDL's video subsystem in the constructor and stops it in the destructor, turning a
 * missing display into an error that quotes the relevant environment variables.
 */
#include "player/sdl_video.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "base/host_error.h"
#include "sound/sdl_session.h"

namespace lumora::host {

namespace {

// What the environment offers, for the message when no display opens.
std::string DisplayVariables() {
    // Gives, for example, "DISPLAY is ':0', WAYLAND_DISPLAY is not set".
    std::string text;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        text += text.empty() ? "" : ", ";
        text += variable;
        text += value != nullptr ? std::string(" is '") + value + "'" : " is not set";
    }
    return text;
}

bool NamedInEnvironment(const char* variable, std::string_view driver) {
    const char* value = std::getenv(variable);
    return value != nullptr && std::string_view(value) == driver;
}

} // namespace

SdlVideo::SdlVideo() {
    // Hints come before the start, since the subsystem reads some of them only while it
    // initialises.
    SetSdlHints();
    const QuietStderr quiet; // the Wayland library complains when there is no Wayland
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw HostError("no display: " + SdlError() + " (" + DisplayVariables() + ")");
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view name = driver != nullptr ? driver : "";
    if ((name == "offscreen" || name == "dummy") && !NamedInEnvironment("SDL_VIDEODRIVER", name)) {
        // A destructor does not run for an object whose constructor throws, so the subsystem that
        // did start is stopped by hand here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw HostError("no display to open a window on (" + DisplayVariables() + ")");
    }
}

SdlVideo::~SdlVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace lumora::host
