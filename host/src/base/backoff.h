// The waits between tries at what went away (the server a stream sends to, a station it plays):
// BackoffFirstSeconds, doubled after each failure up to BackoffMostSeconds, and the first again
// once it works. The help and the docs say it in words, BackoffText.
#pragma once

#include <algorithm>
#include <string>

namespace lumora::host {

inline constexpr int BackoffFirstSeconds = 1;
inline constexpr int BackoffMostSeconds = 30;

class Backoff {
  public:
    // The wait before the next try.
    int Seconds() const { return seconds_; }
    // A try failed: the next wait is longer.
    void Failed() { seconds_ = std::min(2 * seconds_, BackoffMostSeconds); }
    // It works again.
    void Reset() { seconds_ = BackoffFirstSeconds; }

  private:
    int seconds_ = BackoffFirstSeconds;
};

// The waits in words: "1, 2, 4 ... 30 s".
inline std::string BackoffText() {
    return std::to_string(BackoffFirstSeconds) + ", " + std::to_string(2 * BackoffFirstSeconds) +
           ", " + std::to_string(4 * BackoffFirstSeconds) + " ... " +
           std::to_string(BackoffMostSeconds) + " s";
}

} // namespace lumora::host
