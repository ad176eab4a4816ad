// -o frames/%05d.png: one PNG per frame, numbered from 1. Each file is written under a
// temporary name and renamed when complete.
#pragma once

#include <string>

#include "output/frame_sink.h"

namespace lumora::host {

class PngSequenceSink final : public FrameSink {
  public:
    // Makes the directory when missing and refuses, before anything is drawn, to overwrite any
    // of the frames' names unless force.
    PngSequenceSink(std::string pattern, int32_t width, int32_t height, int64_t frames, bool force);
    void Write(int64_t index, std::span<const LumoraPixel> pixels) override;
    void Finish() override {}

  private:
    std::string pattern_;
    int32_t width_;
    int32_t height_;
};

} // namespace lumora::host
