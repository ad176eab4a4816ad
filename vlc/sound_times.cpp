#include "sound_times.h"

namespace lumora::vlc {

namespace {
constexpr int64_t Microseconds = 1'000'000;
}

void SoundTimes::SetRate(int rate, int64_t slack) {
    rate_ = rate;
    slack_ = slack;
    Restart();
}

int64_t SoundTimes::RunTime(const Run& run, int64_t sample) const {
    return run.time + (sample - run.first) * Microseconds / rate_;
}

void SoundTimes::Place(int64_t first, int64_t count, int64_t time) {
    if (count <= 0) {
        return;
    }
    if (!runs_.empty()) {
        const int64_t expected = RunTime(runs_.back(), first);
        const int64_t distance = time > expected ? time - expected : expected - time;
        if (distance <= slack_) {
            return;
        }
    }
    runs_.push_back({first, time});
}

int64_t SoundTimes::TimeOf(int64_t sample) const {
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
