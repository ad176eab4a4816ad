/*
 * Builds a frame's window from the tail of the frame before and the frame's own sound, using a
 * ring of slots indexed by k modulo Frames. Window leaves its own tail for frame k + 1, fills the
 * window outside the lock, then stores it for Kept. Frame k + 64 reuses the slot of frame k, so
 * each lookup compares frame numbers.
 */
#include "sound_window.h"

#include <algorithm>

namespace lumora::mlt {

bool SoundLog::Window(int64_t k, int64_t start, int64_t first, std::span<const float> upper,
                      std::span<const float> lower, TraceWindow& window) {
    const auto samples = static_cast<int64_t>(std::min(upper.size(), lower.size()));
    const int64_t lead = start - first; // samples of frame k - 1 the window begins with
    bool exact = true;
    size_t at = 0;
    {
        const std::lock_guard lock(mutex_);
        if (lead > 0) {
            const End& before = ends_[static_cast<size_t>((k - 1 + Frames) % Frames)];
            // An unused slot's frame is -1, which equals k - 1 at k = 0; the k > 0 test keeps it
            // from matching.
            if (k > 0 && before.frame == k - 1 && before.end == start && before.count >= lead) {
                // With start 1470, first 1468 and 8 samples held, lead is 2 and from is 6: held
                // samples 6 and 7 open the window, and the own sound follows at index 2.
                const auto from = static_cast<size_t>(before.count - lead);
                for (size_t i = from; i < static_cast<size_t>(before.count); ++i, ++at) {
                    window.upper[at] = before.upper[i];
                    window.lower[at] = before.lower[i];
                }
            } else {
                exact = false;
            }
        }
        End& end = ends_[static_cast<size_t>(k % Frames)];
        end.frame = k;
        end.end = start + samples;
        end.count = static_cast<int>(std::min<int64_t>(samples, Lead));
        const auto tail = static_cast<size_t>(samples - end.count);
        std::copy_n(upper.begin() + static_cast<ptrdiff_t>(tail), end.count, end.upper.begin());
        std::copy_n(lower.begin() + static_cast<ptrdiff_t>(tail), end.count, end.lower.begin());
    }
    // The frame's own sound, from render's first sample when that lies inside it.
    const int64_t skip = exact ? std::max<int64_t>(0, -lead) : 0;
    for (int64_t i = skip; i < samples && at < window.upper.size(); ++i, ++at) {
        window.upper[at] = upper[static_cast<size_t>(i)];
        window.lower[at] = lower[static_cast<size_t>(i)];
    }
    std::fill(window.upper.begin() + static_cast<ptrdiff_t>(at), window.upper.end(), 0.0F);
    std::fill(window.lower.begin() + static_cast<ptrdiff_t>(at), window.lower.end(), 0.0F);
    const std::lock_guard lock(mutex_);
    End& end = ends_[static_cast<size_t>(k % Frames)];
    // The lock was free while the window was filled, so another frame may have taken the slot; its
    // window must not be overwritten.
    if (end.frame == k) {
        end.window = window;
    }
    return exact;
}

bool SoundLog::Kept(int64_t k, TraceWindow& window) {
    const std::lock_guard lock(mutex_);
    const End& end = ends_[static_cast<size_t>(k % Frames)];
    if (k < 0 || end.frame != k) {
        return false;
    }
    window = end.window;
    return true;
}

} // namespace lumora::mlt
