#include "sound/sdl_session.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "base/host_error.h"

namespace lumora::host {

namespace {

std::atomic<bool> audio_abandoned{false};

} // namespace

void SetSdlHints() {
    // Ctrl-C and termination signals stay with the program's own handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A window surface is drawn by the CPU and shown with shared memory, not through a GL
    // context that may itself be a CPU rasteriser.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Lumora");
}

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

SdlAudio::SdlAudio(bool monitors) {
    SetSdlHints();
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
