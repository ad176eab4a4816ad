#include "player/sdl_session.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/host_error.h"

namespace lumora::host {

namespace {

std::atomic<bool> audio_abandoned{false};

// Hints that hold for every use of SDL here; set before any subsystem starts.
void SetHints() {
    // Ctrl-C and termination signals stay with the program's own handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A window surface is drawn by the CPU and shown with shared memory, not through a GL
    // context that may itself be a CPU rasteriser.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Lumora");
}

// What the environment offers, for the message when no display opens.
std::string DisplayVariables() {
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

std::string SdlError() {
    const char* error = SDL_GetError();
    return error != nullptr && *error != '\0' ? error : "unknown error";
}

QuietStderr::QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) {
        dup2(null, STDERR_FILENO);
    }
    if (null >= 0) {
        close(null);
    }
}

QuietStderr::~QuietStderr() {
    if (saved_ >= 0) {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
}

SdlVideo::SdlVideo() {
    SetHints();
    const QuietStderr quiet; // the Wayland library complains when there is no Wayland
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw HostError("no display: " + SdlError() + " (" + DisplayVariables() + ")");
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view name = driver != nullptr ? driver : "";
    if ((name == "offscreen" || name == "dummy") && !NamedInEnvironment("SDL_VIDEODRIVER", name)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw HostError("no display to open a window on (" + DisplayVariables() + ")");
    }
}

SdlVideo::~SdlVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SdlAudio::SdlAudio(bool monitors) {
    SetHints();
    SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, monitors ? "1" : "0");
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw HostError("no audio device: " + SdlError());
    }
}

SdlAudio::~SdlAudio() {
    if (!audio_abandoned) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::Abandon() {
    audio_abandoned = true;
}

} // namespace lumora::host
