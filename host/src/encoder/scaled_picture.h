// The pictures that the yuv420p conversion does not make: VP9 with an alpha channel (yuva420p)
// and ProRes 4444 (yuv444p10le, yuva444p10le), converted whole by libswscale (BT.601, limited
// range, as the yuv420p ones).
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <memory>
#include <vector>

#include "lumora/plugin.h"
#include "output/picture_view.h"

struct AVFrame;
struct SwsContext;

namespace lumora::host {

class ScaledPicture {
  public:
    // alpha: the pictures' top bytes are opacity; else the top bytes are ignored.
    ScaledPicture(int32_t width, int32_t height, AVPixelFormat format, bool alpha);
    ~ScaledPicture();
    ScaledPicture(const ScaledPicture&) = delete;
    ScaledPicture& operator=(const ScaledPicture&) = delete;

    // Writes picture (at its output size, which is the frame's) into frame.
    void Convert(const PictureView& picture, AVFrame& frame);

  private:
    int32_t width_;
    int32_t height_;
    SwsContext* context_ = nullptr;
    std::vector<LumoraPixel> enlarged_; // an enlarged picture's pixels, rows packed
};

} // namespace lumora::host
