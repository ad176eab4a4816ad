/*
 * Times a loop of Wait, draw and Presented. Wait sets frame_start_, after a sleep to deadline_
 * when pacing; Presented compares the present's time with it and with the last present to find
 * long frames, drops and a vsync that does not wait. Restart clears the time marks, so that a
 * pause is not taken for a gap.
 */
#include "player/frame_pacer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "base/interrupt.h"
#include "sound/steady_clock.h"

namespace lumora::host {

namespace {

constexpr int64_t WatchedPresents = 30;
constexpr int64_t WarmUpPresents = 3;
constexpr double MeasuredSeconds = 0.5;

void SleepUntil(double t) {
    timespec when{};
    when.tv_sec = static_cast<time_t>(std::floor(t));
    when.tv_nsec = static_cast<long>((t - std::floor(t)) * 1e9);
    // The deadline is absolute, so a sleep broken by a signal can simply be started again.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
        if (InterruptRequested()) {
            return;
        }
    }
}

} // namespace

FramePacer::FramePacer(double rate, bool paced) : rate_(rate), period_(1.0 / rate), paced_(paced) {}

void FramePacer::Wait() {
    if (!paced_) {
        frame_start_ = SteadySeconds();
        return;
    }
    const double now = SteadySeconds();
    // Zero means no deadline yet. At 60 frames a second (16.7 ms), a frame 10 ms late keeps the
    // beat and one 20 ms late starts a new one.
    if (deadline_ == 0 || now > deadline_ + period_) {
        if (deadline_ != 0 && Steady()) {
            // Measured before deadline_ moves to now, which would hide the lateness.
            latest_wake_ = std::max(latest_wake_, now - deadline_);
        }
        deadline_ = now; // the first frame, or too late to keep the old beat
    } else if (now < deadline_) {
        SleepUntil(deadline_);
    }
    frame_start_ = SteadySeconds();
    if (Steady()) {
        latest_wake_ = std::max(latest_wake_, frame_start_ - deadline_);
    }
    deadline_ += period_;
}

void FramePacer::Presented(double t) {
    if (Steady()) {
        longest_frame_ = std::max(longest_frame_, t - frame_start_);
    }
    // Counted between the two tests, so after a restart drops count from the fourth present and
    // frame times from the fifth.
    ++since_restart_;
    if (last_present_ > 0) {
        const double gap = t - last_present_;
        if (gap > 1.5 * period_ && Steady()) {
            // At 60 frames a second a gap of 50 ms is 3 periods, so 2 drops.
            dropped_ += std::lround(gap / period_) - 1;
        }
        // vsync that does not wait (a compositor that drops it, a hidden window): pace instead.
        if (!paced_ && watched_presents_ < WatchedPresents) {
            ++watched_presents_;
            quick_presents_ += gap < 0.5 * period_ ? 1 : 0;
            if (watched_presents_ == WatchedPresents && quick_presents_ > WatchedPresents / 2) {
                paced_ = true;
            }
        }
    }
    last_present_ = t;
    if (window_presents_ == 0) {
        window_start_ = t;
    } else if (t - window_start_ >= MeasuredSeconds) {
        measured_ = static_cast<double>(window_presents_) / (t - window_start_);
        window_start_ = t;
        window_presents_ = 0;
    }
    ++window_presents_;
}

bool FramePacer::Steady() const {
    return since_restart_ > WarmUpPresents;
}

void FramePacer::Restart() {
    since_restart_ = 0;
    last_present_ = 0;
    window_presents_ = 0;
    deadline_ = 0;
}

} // namespace lumora::host
