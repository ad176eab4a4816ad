// The palette of a GIF, one for the whole video as before: every frame is kept until the last,
// then libavfilter chooses the 256 colours that serve the video best (palettegen, counting what
// changes between frames) and maps each frame to them without dithering (paletteuse).
#pragma once

#include <cstdint>

#include "av/av_handles.h"
#include "encoder/media_file.h"
#include "output/picture_view.h"

extern "C" {
#include <libavfilter/avfilter.h>
}

namespace lumora::host {

class GifPalette {
  public:
    // Frames of width x height, timestamps in time_base.
    GifPalette(int32_t width, int32_t height, AVRational time_base);
    ~GifPalette();
    GifPalette(const GifPalette&) = delete;
    GifPalette& operator=(const GifPalette&) = delete;

    // Keeps a copy of frame `index` (the graph holds it until Finish).
    void Add(int64_t index, const PictureView& picture);
    // No more frames: every frame, paletted, into out.
    void Finish(EncodedStream& out);

  private:
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    int32_t width_;
    int32_t height_;
};

} // namespace lumora::host
