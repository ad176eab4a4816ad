// Where finished frames go: the ffmpeg pipe, a PNG sequence, or nowhere.
#pragma once

#include <cstdint>
#include <span>

#include "lumora/plugin.h"

namespace lumora::host {

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // Whether the sink looks at the pixels; a sink that does not is handed empty frames.
    virtual bool WantsPixels() const { return true; }
    // Frame `index` (0-based): OutputWidth x OutputHeight pixels, rows packed.
    virtual void Write(int64_t index, std::span<const LumoraPixel> pixels) = 0;
    // All frames written; make the result complete (the caller then puts it under its name).
    virtual void Finish() = 0;
};

class NullSink final : public FrameSink {
  public:
    bool WantsPixels() const override { return false; }
    void Write(int64_t, std::span<const LumoraPixel>) override {}
    void Finish() override {}
};

} // namespace lumora::host
