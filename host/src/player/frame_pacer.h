// When to draw the next frame, and how many the display missed.
//
// With vsync the present waits for the display, and the pacer only watches. Without it (a
// software renderer, an X server with no display hardware) or with an --fps cap, the pacer
// sleeps to absolute deadlines one period apart; a frame that comes too late to keep up moves the
// deadlines on rather than rushing frames to catch up.
//
// A frame is dropped when the display shows the previous picture for an extra period: each gap
// between two presents of more than 1.5 periods counts its whole periods less one. The first
// presents of a window (while it maps) and the first after a pause are not counted.
#pragma once

#include <cstdint>

namespace lumora::host {

class FramePacer {
  public:
    // rate: frames a second to keep; paced: sleep to deadlines (no vsync, or a cap).
    FramePacer(double rate, bool paced);

    // Before drawing: sleeps to the next deadline when pacing. Returns early on a signal.
    void Wait();
    // After a present, at time t (steady clock, seconds).
    void Presented(double t);
    // After a pause: the gap is not a drop.
    void Restart();

    int64_t Dropped() const { return dropped_; }
    double Rate() const { return rate_; }
    // The frames a second measured over the last half second or so.
    double MeasuredRate() const { return measured_; }
    bool Paced() const { return paced_; }
    // Past the first presents after the start or a pause.
    bool Steady() const;
    // Of the steady frames: the longest from the end of the wait to the present, and the
    // latest wake-up after a deadline (seconds).
    double LongestFrame() const { return longest_frame_; }
    double LatestWake() const { return latest_wake_; }

  private:
    double rate_;
    double period_;
    bool paced_;
    double deadline_ = 0;
    double last_present_ = 0;
    double measured_ = 0;
    double window_start_ = 0; // the presents counted for measured_
    int64_t window_presents_ = 0;
    int64_t dropped_ = 0;
    int64_t since_restart_ = 0;
    double frame_start_ = 0;
    double longest_frame_ = 0;
    double latest_wake_ = 0;
    // Watching vsync: presents that came back far sooner than a period mean it is not there.
    int64_t quick_presents_ = 0;
    int64_t watched_presents_ = 0;
};

} // namespace lumora::host
