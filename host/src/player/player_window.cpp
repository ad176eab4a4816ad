/*
 * Opens the SDL window and picks how frames get into it, then handles its refresh rate and
 * fullscreen state. The constructor creates the window hidden, lets ChoosePresenter try the
 * candidates in turn, and shows it once one works. All later drawing goes through that presenter,
 * which must be gone before the window is destroyed. windowed_ carries the place and size from
 * before fullscreen to the way back.
 */
#include "player/player_window.h"

#include <algorithm>
#include <string_view>

#include "base/host_error.h"
#include "player/bare_x11.h"
#include "player/renderer_presenter.h"
#include "player/surface_presenter.h"
#include "sound/sdl_session.h"

namespace lumora::host {

namespace {

constexpr PixelSize DefaultWindow{960, 540};
constexpr unsigned GlRendererString = 0x1F01; // GL_RENDERER

// The renderer draws with the CPU: SDL's own software renderer, or GL on Mesa's llvmpipe or
// softpipe.
bool DrawsOnCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // A renderer that cannot describe itself counts as CPU drawing, so it is passed over; a GL one
    // that gives no name, below, is kept.
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return true;
    }
    const std::string_view name = info.name;
    if (name == "software") {
        return true;
    }
    if (name != "opengl" && name != "opengles2") {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = get_string != nullptr ? get_string(GlRendererString) : nullptr;
    if (text == nullptr) {
        return false;
    }
    const std::string_view gl(reinterpret_cast<const char*>(text));
    for (std::string_view cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (gl.find(cpu) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

int SoftwareRendererIndex() {
    const int count = SDL_GetNumRenderDrivers();
    for (int i = 0; i < count; ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string_view(info.name) == "software") {
            return i;
        }
    }
    return -1;
}

} // namespace

PixelSize InitialWindowSize(const std::optional<PixelSize>& picture) {
    SDL_Rect desktop{0, 0, 1920, 1080};
    SDL_GetDisplayUsableBounds(0, &desktop);
    if (!picture) {
        return {std::min(DefaultWindow.width, desktop.w),
                std::min(DefaultWindow.height, desktop.h)};
    }
    // For a 320 by 200 picture on a 1920 by 1080 desktop, 1440 / 320 and 810 / 200 both give 4, so
    // the window is 1280 by 800. A picture too big for three quarters keeps step 1. Both its sides
    // must be above zero.
    const int32_t step = std::max(
        1, std::min(desktop.w * 3 / 4 / picture->width, desktop.h * 3 / 4 / picture->height));
    return {picture->width * step, picture->height * step};
}

PlayerWindow::PlayerWindow(const WindowOptions& options) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // Filled in even for a fullscreen start, so that leaving fullscreen has a centred window to go
    // back to.
    windowed_ = {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                 options.size.width, options.size.height};
    window_ = SDL_CreateWindow(options.title.c_str(), windowed_.x, windowed_.y, windowed_.w,
                               windowed_.h, flags);
    if (window_ == nullptr) {
        throw HostError("cannot open a window: " + SdlError());
    }
    try {
        presenter_ = ChoosePresenter();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the window is destroyed
        // here.
        SDL_DestroyWindow(window_);
        throw;
    }
    SDL_ShowWindow(window_);
    if (options.fullscreen) {
        CoverDisplayWithoutWindowManager(window_);
        SDL_ShowCursor(SDL_DISABLE);
    }
}

std::unique_ptr<Presenter> PlayerWindow::ChoosePresenter() {
    // SDL_RENDER_DRIVER names the renderer, as in any SDL program; that one is used.
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (asked != nullptr && *asked != '\0') {
        SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer == nullptr) {
            throw HostError(std::string("cannot draw in a window with renderer ") + asked + ": " +
                            SdlError());
        }
        return std::make_unique<RendererPresenter>(renderer);
    }
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer != nullptr && !DrawsOnCpu(renderer)) {
        return std::make_unique<RendererPresenter>(renderer);
    }
    if (renderer != nullptr) {
        // SDL allows a window one renderer and does not mix it with the window's surface, so this
        // one goes before another way is tried.
        SDL_DestroyRenderer(renderer);
    }
    if (SurfacePresenter::Suits(window_)) {
        return std::make_unique<SurfacePresenter>(window_);
    }
    // Pixels of another layout: SDL's software renderer converts them.
    renderer = SDL_CreateRenderer(window_, SoftwareRendererIndex(), SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        throw HostError("cannot draw in a window: " + SdlError());
    }
    return std::make_unique<RendererPresenter>(renderer);
}

PlayerWindow::~PlayerWindow() {
    // Reset by hand, because members are destroyed after this body, when the window would already
    // be gone.
    presenter_.reset();
    SDL_DestroyWindow(window_);
}

int PlayerWindow::RefreshRate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    // A negative index means SDL could not tell the window's display, so the first one is asked.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) {
        return 0;
    }
    return mode.refresh_rate;
}

bool PlayerWindow::Fullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so both kinds of fullscreen test true.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void PlayerWindow::SetFullscreen(bool on) {
    if (on) {
        // Saved before the switch, as afterwards SDL would report the fullscreen size. A call with
        // true while already fullscreen would overwrite the saved place.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (on) {
        CoverDisplayWithoutWindowManager(window_);
    } else {
        // A window manager puts the window back as it was; without one (a bare X server) the
        // window would keep the whole screen.
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

} // namespace lumora::host
