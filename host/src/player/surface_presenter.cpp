/*
 * Composes frames on the CPU, directly in the window's surface. ComposePicture lays down the
 * picture, ComposeOverlay blends over the pixels already there, and Show hands the result to the
 * window. ReadPicture reads the same pixels, so it must run before the overlay is blended in. The
 * methods fetch the surface on each call and keep no pointer to it, because a resize makes the old
 * one invalid.
 */
#include "player/surface_presenter.h"

#include <algorithm>
#include <cstring>

#include "base/host_error.h"
#include "sound/sdl_session.h"

namespace lumora::host {

namespace {

// One channel of an overlay pixel over the picture, by the overlay's alpha.
uint32_t Blend(uint32_t over, uint32_t under, uint32_t alpha, int shift) {
    // Weighted mean of the two channels, with 127 added so that the division rounds to nearest.
    // Over 200, under 100 and alpha 128 give (25600 + 12700 + 127) / 255 = 150. Alpha 0 returns
    // the lower value exactly and alpha 255 the upper one. The result is shifted back into place
    // so that the caller can OR the channels together.
    const uint32_t a = (over >> shift) & 0xFFU;
    const uint32_t b = (under >> shift) & 0xFFU;
    return ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
}

} // namespace

SurfacePresenter::SurfacePresenter(SDL_Window* window) : window_(window) {
    // Fetched here only for its check: a window without a usable surface throws at construction
    // and not at the first frame.
    Surface();
}

bool SurfacePresenter::Suits(SDL_Window* window) {
    const SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return false;
    }
    const SDL_PixelFormat* f = surface->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000U && f->Gmask == 0x0000FF00U &&
           f->Bmask == 0x000000FFU;
}

// The window's surface, made again by SDL after the window's size changed.
SDL_Surface* SurfacePresenter::Surface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        throw HostError("cannot draw in the window: " + SdlError());
    }
    return surface;
}

uint32_t* SurfacePresenter::Row(SDL_Surface* surface, int32_t y) const {
    // The surface's pitch is in bytes and may exceed the width times four, so the step is made on
    // a byte pointer. y must lie within the surface; the callers clip it first.
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                       static_cast<ptrdiff_t>(y) * surface->pitch);
}

PixelSize SurfacePresenter::OutputSize() {
    const SDL_Surface* surface = Surface();
    return {surface->w, surface->h};
}

void SurfacePresenter::ComposePicture(const LumoraPixel* pixels, int32_t pitch,
                                      const PictureLayout& layout) {
    SDL_Surface* surface = Surface();
    const int32_t width = surface->w;
    const int32_t height = surface->h;
    // The surface keeps the previous frame's pixels, so margins that the picture does not cover
    // have to be blacked out.
    if (!layout.FillsOutput()) {
        SDL_FillRect(surface, nullptr, 0);
    }
    const int32_t scale = layout.scale;
    // The picture's columns that land inside the window, and where they start.
    const int32_t first_x = std::max(0, (-layout.x + scale - 1) / scale);
    // Rounded up so that a column cut by the right edge still counts: width 100, layout.x 0 and
    // scale 3 give 34, and column 33 fills only pixel 99.
    const int32_t end_x = std::min(layout.picture.width, (width - layout.x + scale - 1) / scale);
    // Besides saving work, this keeps the count below from going negative and turning into a huge
    // size_t.
    if (first_x >= end_x) {
        return;
    }
    for (int32_t y = 0; y < layout.picture.height; ++y) {
        const LumoraPixel* from = pixels + static_cast<ptrdiff_t>(y) * pitch;
        const int32_t top = layout.y + y * scale;
        // Clips the picture row's band of output rows to the window: with scale 3 and top -1 it
        // covers output rows 0 and 1.
        const int32_t first_row = std::max(top, 0);
        const int32_t end_row = std::min(top + scale, height);
        if (first_row >= end_row) {
            continue;
        }
        uint32_t* row = Row(surface, first_row);
        // Unscaled pixels already have the surface's layout and are copied in one go. The band is
        // then a single row, so the repeat loop below has nothing to do.
        if (scale == 1) {
            std::memcpy(row + layout.x + first_x, from + first_x,
                        static_cast<size_t>(end_x - first_x) * sizeof(uint32_t));
        } else {
            for (int32_t x = first_x; x < end_x; ++x) {
                const int32_t left = std::max(layout.x + x * scale, 0);
                const int32_t right = std::min(layout.x + (x + 1) * scale, width);
                std::fill(row + left, row + right, from[x]);
            }
        }
        // The enlarged row again for the rest of its step.
        const int32_t left = std::max(layout.x + first_x * scale, 0);
        const int32_t right = std::min(layout.x + end_x * scale, width);
        for (int32_t r = first_row + 1; r < end_row; ++r) {
            std::memcpy(Row(surface, r) + left, row + left,
                        static_cast<size_t>(right - left) * sizeof(uint32_t));
        }
    }
}

// Samples the top left output pixel of each enlarged block, so scale 3 and layout.y 24 read
// picture row 10 from output row 54. Pixels outside the window stay 0, and the mask drops the top
// byte, which carries no colour.
std::vector<LumoraPixel> SurfacePresenter::ReadPicture(const PictureLayout& layout) {
    SDL_Surface* surface = Surface();
    const PixelSize in = layout.picture;
    std::vector<LumoraPixel> picture(static_cast<size_t>(in.width) * static_cast<size_t>(in.height),
                                     0);
    for (int32_t y = 0; y < in.height; ++y) {
        const int32_t oy = layout.y + y * layout.scale;
        if (oy < 0 || oy >= surface->h) {
            continue;
        }
        const uint32_t* row = Row(surface, oy);
        for (int32_t x = 0; x < in.width; ++x) {
            const int32_t ox = layout.x + x * layout.scale;
            if (ox >= 0 && ox < surface->w) {
                picture[static_cast<size_t>(y) * static_cast<size_t>(in.width) +
                        static_cast<size_t>(x)] = row[ox] & 0x00FFFFFFU;
            }
        }
    }
    return picture;
}

void SurfacePresenter::ComposeOverlay(const OverlayImage& overlay, int32_t scale, int32_t x,
                                      int32_t y) {
    SDL_Surface* surface = Surface();
    // Walks the enlarged overlay by output pixel and divides back to find the source: at scale 2,
    // output row 5 comes from overlay row 2. Clipping is done pixel by pixel, so x and y may be
    // negative.
    for (int32_t oy = 0; oy < overlay.height * scale; ++oy) {
        const int32_t sy = y + oy;
        if (sy < 0 || sy >= surface->h) {
            continue;
        }
        uint32_t* row = Row(surface, sy);
        const uint32_t* from =
            overlay.pixels.data() + static_cast<ptrdiff_t>(oy / scale) * overlay.width;
        for (int32_t ox = 0; ox < overlay.width * scale; ++ox) {
            const int32_t sx = x + ox;
            if (sx < 0 || sx >= surface->w) {
                continue;
            }
            const uint32_t over = from[ox / scale];
            const uint32_t alpha = over >> 24;
            // All three channels read the old row[sx] before the assignment stores the new one.
            // The top byte of the result is 0.
            row[sx] = Blend(over, row[sx], alpha, 16) | Blend(over, row[sx], alpha, 8) |
                      Blend(over, row[sx], alpha, 0);
        }
    }
}

void SurfacePresenter::Show() {
    SDL_UpdateWindowSurface(window_);
}

} // namespace lumora::host
