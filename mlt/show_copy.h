// One private show of the filter: a copy of the Lumora module of its own, its frame driver, its
// trail and the buffer it draws in, and the clip frame it draws next. The filter asks for clip
// frame k in any order (a seek, a render that starts in the middle, several threads); a show that
// is not where frame k follows is brought there first, the cheapest way that leaves it exactly as
// a show drawn from the clip's first frame on would be.
//
// The colours of a frame depend on the frames before it only through the show's state, and that
// state is put back by the segment resets of the programmes' tables: so a show restarted
// (ResetShow, then the programme asked) reaches frame k by stepping through the frames of k's
// loop alone, the frames before the last reset at or before k's as frames the module does not
// draw (their resets still run, nothing else of them does) and the frames from that reset on
// drawn into three rows at the picture's width with silence (the state they move depends on the
// width alone, never on the samples or the height). The palette programme's palette is drawn at
// random every loop: after its first loop a restarted show shows another palette than one drawn
// from the start (as two renders of the same song do).
//
// The trail is the picture: a show a few frames behind frame k draws the frames between in full
// from their kept windows (sound_window.h), as they went to other threads, and keeps it; one
// brought to frame k otherwise starts it over there (keep and fade then differ from a render for
// as long as the frames before would have shown).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "frame/frame_driver.h"
#include "frame/frame_marks.h"
#include "frame/trail.h"
#include "module/module_loader.h"
#include "sound_window.h"

namespace lumora::mlt {

// What a show draws: the picture's size, its settings and what undrawn pixels hold. Two frames
// of one show share it; a show asked for another shape starts over.
struct ShowShape {
    int32_t width = 0;
    int32_t height = 0;
    host::ShowSettings settings;
    LumoraPixel empty = 0;

    bool operator==(const ShowShape& other) const {
        return width == other.width && height == other.height &&
               settings.mapping == other.settings.mapping &&
               settings.programme == other.settings.programme &&
               settings.trail == other.settings.trail && empty == other.empty;
    }
};

// Where a show restarted for clip frame k (from 0) begins drawing in full: the frames before it
// in k's loop are stepped through undrawn. Answers the count of frames of the loop before k
// (what is stepped through at all) and, of them, the first drawn.
struct CatchUp {
    int64_t steps = 0;
    int64_t first_drawn = 0;
};
CatchUp CatchUpFor(int64_t k, host::Programme programme);

class ShowCopy {
  public:
    explicit ShowCopy(std::unique_ptr<host::PluginModule> module);

    // Clip frame k drawn from its two traces' RecordSamples samples: rows of
    // BufferPitch(shape.width) pixels, the picture in their first shape.width columns. Valid
    // until the next Draw. False when the show cannot run the programme asked (no ToggleMode).
    // The frames between the show's next and k come from the log's windows when it keeps them
    // all.
    bool Draw(int64_t k, const ShowShape& shape, std::span<const float> upper,
              std::span<const float> lower, SoundLog* log = nullptr);
    std::span<const LumoraPixel> Picture() const { return buffer_; }
    // With the clear trail, the marks of the frame the picture holds on empty (every other pixel
    // is empty); nothing with the others.
    std::optional<host::FrameMarks> Marks() const;
    // The clip frame the show draws next without catching up; -1 before its first.
    int64_t Next() const { return next_; }
    // Frames stepped through to catch up since the show was made (for the benchmark).
    int64_t CaughtUp() const { return caught_up_; }

  private:
    bool Restart(int64_t k, const ShowShape& shape);
    // The frames from next_ up to k drawn from the log's windows; false when it lacks one.
    bool DrawBetween(int64_t k, SoundLog& log);

    std::unique_ptr<host::PluginModule> module_;
    host::FrameDriver driver_;
    host::FrameTrail trail_;
    ShowShape shape_;
    std::vector<LumoraPixel> buffer_;
    std::vector<LumoraPixel> scratch_;
    int64_t next_ = -1;
    int64_t caught_up_ = 0;
};

} // namespace lumora::mlt
