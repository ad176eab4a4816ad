// How a frame reaches the window: the plug-in's picture placed by its layout, an overlay blended
// on top, then shown. Two ways: through a GPU renderer (textures, scaling on the GPU, vsync), or,
// where drawing is done by the CPU anyway, straight into the window's own pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumora/plugin.h"
#include "player/overlay_text.h"
#include "player/picture_layout.h"

namespace lumora::host {

class Presenter {
  public:
    virtual ~Presenter() = default;

    // The drawable area in pixels.
    virtual PixelSize OutputSize() = 0;
    // Showing waits for the display's refresh.
    virtual bool HasVsync() const = 0;
    virtual std::string Name() const = 0;

    // The picture: layout.picture.width pixels a row, rows pitch pixels apart.
    virtual void ComposePicture(const LumoraPixel* pixels, int32_t pitch,
                                const PictureLayout& layout) = 0;
    // What the output holds of the picture, one pixel per picture pixel (rows packed), read back
    // after ComposePicture.
    virtual std::vector<LumoraPixel> ReadPicture(const PictureLayout& layout) = 0;
    // The overlay's pixels at scale times their size, its top-left corner at (x, y).
    virtual void ComposeOverlay(const OverlayImage& overlay, int32_t scale, int32_t x,
                                int32_t y) = 0;
    virtual void Show() = 0;
};

} // namespace lumora::host
