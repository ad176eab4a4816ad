// Where finished frames go: the encoder, a PNG sequence, or nowhere.
#pragma once

#include <cstdint>

#include "output/picture_view.h"

namespace lumora::host {

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // Frame `index` (0-based), in order. The picture is borrowed until Write returns. changes is
    // null when any pixel may differ from the previous frame's picture (always for the first
    // frame); otherwise the picture differs from the previous one only where it says.
    virtual void Write(int64_t index, const PictureView& picture,
                       const PictureChanges* changes) = 0;
    // All frames written; make the result complete (the caller then puts it under its name).
    virtual void Finish() = 0;
    // Whether the sink makes use of a frame's changes. Finding them costs a read of the whole
    // buffer, more than clearing it, so they are found only for a sink that uses them.
    virtual bool UsesChanges() const { return false; }
    // Whether the sink reads the pictures at all; one that does not is handed frames on the
    // drawing thread itself.
    virtual bool LooksAtFrames() const { return true; }
};

class NullSink final : public FrameSink {
  public:
    void Write(int64_t, const PictureView&, const PictureChanges*) override {}
    void Finish() override {}
    bool LooksAtFrames() const override { return false; }
};

} // namespace lumora::host
