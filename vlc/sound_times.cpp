/*
 * Keeps runs in sample order: Place appends them, TimeOf searches them and Forget trims them from
 * the front. SetRate must come first, since the sample times divide by the rate.
 */
#include "sound_times.h"

#include <algorithm>
#include <cstdlib>

namespace lumora::vlc {

namespace {

constexpr int64_t Microseconds = 1'000'000;

int64_t CeilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

} // namespace

void SoundTimes::SetRate(int rate, int64_t slack) {
    rate_ = rate;
    slack_ = slack;
    Restart();
}

int64_t SoundTimes::RunTime(const Run& run, int64_t sample) const {
    return run.time + (sample - run.first) * Microseconds / rate_;
}

void SoundTimes::Place(int64_t first, int64_t count, int64_t time, int64_t arrival) {
    if (count <= 0) {
        return;
    }
    if (runs_.empty()) {
        runs_.push_back({first, time});
        return;
    }
    const Run& last = runs_.back();
    const int64_t expected = RunTime(last, first);
    if (std::llabs(time - expected) <= slack_) {
        return;
    }
    if (time < expected) {
        runs_.push_back({first, time});
        return;
    }
    // The first sample not heard when the sound stopped, at arrival - jump on the old times.
    const int64_t jump = time - expected;
    // At 48000 Hz with a last run {0, 1000000}, a block at sample 48000 timed 2500000 and arriving
    // at 1900000 jumps by 500000. The sound stopped 400000 into the run, so sample 19200 resumes
    // at 1900000, the arrival.
    const int64_t stopped = arrival - jump - last.time;
    const int64_t unheard = last.first + (stopped > 0 ? CeilDiv(stopped * rate_, Microseconds) : 0);
    const int64_t resumed = std::min(unheard, first);
    runs_.push_back({resumed, RunTime(last, resumed) + jump});
}

int64_t SoundTimes::TimeOf(int64_t sample) const {
    // Searched from the newest, so when two runs start at the same sample the later one wins.
    for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
        if (run->first <= sample) {
            return RunTime(*run, sample);
        }
    }
    return runs_.front().time;
}

void SoundTimes::Forget(int64_t sample) {
    while (runs_.size() > 1 && runs_[1].first <= sample) {
        runs_.pop_front();
    }
}

} // namespace lumora::vlc
