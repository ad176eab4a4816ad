// Seconds on the steady clock: the one time base of the audio callbacks, the frames and the
// deadlines.
#pragma once

#include <chrono>

namespace lumora::host {

inline double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace lumora::host
