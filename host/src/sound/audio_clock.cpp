#include "sound/audio_clock.h"

#include <algorithm>
#include <cmath>

namespace lumora::host {

AudioClock::AudioClock(AudioDirection direction, int sample_rate)
    : direction_(direction), rate_(sample_rate) {}

void AudioClock::Record(const AudioBlock& block) {
    before_ = newest_;
    newest_ = block;
    ++blocks_;
    if (logging_) {
        log_.push_back(block);
    }
}

// The play-time that X(t) passes at the newest callback's time.
double AudioClock::Anchor() const {
    if (direction_ == AudioDirection::Capture) {
        return static_cast<double>(newest_.first);
    }
    // With a single block handed over, nothing has been heard yet.
    return blocks_ < 2 ? static_cast<double>(newest_.first) : static_cast<double>(before_.first);
}

int64_t AudioClock::Peek(double t) const {
    if (blocks_ == 0) {
        return last_;
    }
    const double ahead = Running() ? std::max(0.0, rate_ * (t - newest_.time)) : 0.0;
    const auto x = static_cast<int64_t>(std::floor(Anchor() + ahead));
    return std::max(last_, std::min(x, Moved()));
}

int64_t AudioClock::PositionAt(double t) {
    last_ = Peek(t);
    return last_;
}

double AudioClock::TimeOf(int64_t x) const {
    return newest_.time + (static_cast<double>(x) - Anchor()) / rate_;
}

} // namespace lumora::host
