// The band of rows the marks reach (mark_rows.h), cut into strips of StripRows rows, and which of
// them a frame changes: libobs uploads a texture only whole, so each strip is a texture of its
// own and only the strips a frame changed are prepared and uploaded. A strip changes when the
// frame's marks reach it (known from the sample record alone: plugin.h says which rows a record's
// marks can write) or when the trail changes what it holds: clear empties the strips the frame
// before drew into, fade darkens those drawn into in the last FadeFrames frames (after which
// every pixel of them is empty again), keep changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/trail.h"
#include "lumora/plugin.h"
#include "mark_rows.h"

namespace lumora::obs {

class BandStrips {
  public:
    static constexpr int32_t StripRows = 32;
    // Frames of fade after which any pixel is empty again: 255 becomes 0 in 16 steps of 3/4.
    static constexpr int32_t FadeFrames = 20;

    // A picture height rows tall; every strip may hold anything, so the next frame prepares and
    // uploads them all. Also after the trail changes.
    void Reset(int32_t height);
    int32_t Count() const { return static_cast<int32_t>(strips_.size()); }
    // The rows of strip i, in the picture's rows.
    RowSpan Rows(int32_t i) const;

    // Before the frame: whether the trail must prepare strip i (it may hold marks).
    bool Holds(int32_t i, host::Trail trail) const;
    // After the frame drew record: notes the strips it reached. Answers nothing; Changed then
    // says which strips to upload.
    void Drawn(const HostSampleRecord& record, host::Trail trail);
    bool Changed(int32_t i) const { return strips_[static_cast<size_t>(i)].changed; }

  private:
    struct Strip {
        int32_t since = 0; // frames since the marks last reached it (0: the frame before)
        bool reached = false;
        bool changed = true;
    };
    void Reach(int32_t row);

    int32_t height_ = 0;
    RowSpan band_{};
    bool reset_ = true;
    std::vector<Strip> strips_;
};

} // namespace lumora::obs
