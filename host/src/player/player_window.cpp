#include "player/player_window.h"

#include <algorithm>
#include <string_view>

#include "base/host_error.h"
#include "player/sdl_session.h"

namespace lumora::host {

namespace {

constexpr PixelSize DefaultWindow{960, 540};
constexpr unsigned GlRendererString = 0x1F01; // GL_RENDERER

// The GL renderer's rasteriser runs on the CPU (Mesa's llvmpipe and softpipe).
bool GlIsSoftware(std::string_view renderer_name) {
    if (renderer_name != "opengl" && renderer_name != "opengles2") {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = get_string != nullptr ? get_string(GlRendererString) : nullptr;
    if (text == nullptr) {
        return false;
    }
    const std::string_view name(reinterpret_cast<const char*>(text));
    for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (name.find(software) != std::string_view::npos) {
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
    const int32_t step = std::max(
        1, std::min(desktop.w * 3 / 4 / picture->width, desktop.h * 3 / 4 / picture->height));
    return {picture->width * step, picture->height * step};
}

PlayerWindow::PlayerWindow(const WindowOptions& options) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    windowed_ = {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                 options.size.width, options.size.height};
    window_ = SDL_CreateWindow(options.title.c_str(), windowed_.x, windowed_.y, windowed_.w,
                               windowed_.h, flags);
    if (window_ == nullptr) {
        throw HostError("cannot open a window: " + SdlError());
    }
    try {
        MakeRenderer();
    } catch (...) {
        SDL_DestroyWindow(window_);
        throw;
    }
    if (options.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    SDL_ShowWindow(window_);
}

void PlayerWindow::MakeRenderer() {
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    SDL_RendererInfo info{};
    if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0 &&
        GlIsSoftware(info.name)) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, SoftwareRendererIndex(), SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0) {
        throw HostError("cannot draw in a window: " + SdlError());
    }
    renderer_name_ = info.name;
    // The software renderer says it has vsync but never waits for the display.
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && renderer_name_ != "software";
}

PlayerWindow::~PlayerWindow() {
    if (overlay_ != nullptr) {
        SDL_DestroyTexture(overlay_);
    }
    if (picture_ != nullptr) {
        SDL_DestroyTexture(picture_);
    }
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
}

PixelSize PlayerWindow::OutputSize() const {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    return {width, height};
}

int PlayerWindow::RefreshRate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0) {
        return 0;
    }
    return mode.refresh_rate;
}

bool PlayerWindow::Fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void PlayerWindow::SetFullscreen(bool on) {
    if (on) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!on) {
        // A window manager puts the window back as it was; without one (a bare X server) the
        // window would keep the whole screen.
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

void PlayerWindow::ComposePicture(const LumoraPixel* pixels, int32_t pitch,
                                  const PictureLayout& layout) {
    if (picture_ == nullptr || !(picture_size_ == layout.picture)) {
        if (picture_ != nullptr) {
            SDL_DestroyTexture(picture_);
        }
        picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     layout.picture.width, layout.picture.height);
        if (picture_ == nullptr) {
            throw HostError("cannot make a " + std::to_string(layout.picture.width) + "x" +
                            std::to_string(layout.picture.height) + " picture: " + SdlError());
        }
        SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
        picture_size_ = layout.picture;
    }
    SDL_UpdateTexture(picture_, nullptr, pixels, pitch * static_cast<int>(sizeof(LumoraPixel)));
    if (!layout.FillsOutput()) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    const SDL_Rect place{layout.x, layout.y, layout.picture.width * layout.scale,
                         layout.picture.height * layout.scale};
    SDL_RenderCopy(renderer_, picture_, nullptr, &place);
}

std::vector<LumoraPixel> PlayerWindow::ReadPicture(const PictureLayout& layout) {
    const PixelSize out = layout.output;
    std::vector<LumoraPixel> shown(static_cast<size_t>(out.width) *
                                   static_cast<size_t>(out.height));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, shown.data(),
                             out.width * static_cast<int>(sizeof(LumoraPixel))) != 0) {
        return {}; // the record then shows a picture that matches nothing
    }
    const PixelSize in = layout.picture;
    std::vector<LumoraPixel> picture(static_cast<size_t>(in.width) * static_cast<size_t>(in.height),
                                     0);
    for (int32_t y = 0; y < in.height; ++y) {
        const int32_t oy = layout.y + y * layout.scale;
        for (int32_t x = 0; x < in.width; ++x) {
            const int32_t ox = layout.x + x * layout.scale;
            if (ox >= 0 && ox < out.width && oy >= 0 && oy < out.height) {
                picture[static_cast<size_t>(y) * static_cast<size_t>(in.width) +
                        static_cast<size_t>(x)] =
                    shown[static_cast<size_t>(oy) * static_cast<size_t>(out.width) +
                          static_cast<size_t>(ox)] &
                    0x00FFFFFFU;
            }
        }
    }
    return picture;
}

void PlayerWindow::ComposeOverlay(const OverlayImage& overlay, int32_t scale, int32_t x,
                                  int32_t y) {
    if (overlay.Empty()) {
        return;
    }
    const PixelSize size{overlay.width, overlay.height};
    if (overlay_ == nullptr || !(overlay_size_ == size)) {
        if (overlay_ != nullptr) {
            SDL_DestroyTexture(overlay_);
        }
        overlay_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
        if (overlay_ == nullptr) {
            return; // the overlay is a convenience: the picture goes on without it
        }
        SDL_SetTextureBlendMode(overlay_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(overlay_, SDL_ScaleModeNearest);
        overlay_size_ = size;
    }
    SDL_UpdateTexture(overlay_, nullptr, overlay.pixels.data(),
                      overlay.width * static_cast<int>(sizeof(uint32_t)));
    const SDL_Rect place{x, y, overlay.width * scale, overlay.height * scale};
    SDL_RenderCopy(renderer_, overlay_, nullptr, &place);
}

void PlayerWindow::Show() {
    SDL_RenderPresent(renderer_);
}

} // namespace lumora::host
