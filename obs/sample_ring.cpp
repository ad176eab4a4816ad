/*
 * Keeps two traces in a ring indexed by a running count of samples written, and turns times into
 * positions in that count and back. Changes to the ring's contents or timing are bracketed by two
 * steps of sequence_: odd while the fields are in flux, even again once they agree. Window is the
 * lock-free reader: it copies first, then checks that the count stood still. Find, PositionAt and
 * TimeOf make no such check, so they belong on the writer's side. One stamp, a position with its
 * time and rate, times all the samples held.
 */
#include "sample_ring.h"

#include <algorithm>
#include <cmath>

#include "frame/sample_mapping.h"

namespace lumora::obs {

namespace {

// A frame's time and a stamp further apart than this are taken as this far apart, so the
// arithmetic of a position never overflows (a window is far shorter).
constexpr int64_t FarNs = 10'000'000'000;

} // namespace

// Needs only one timed position, which may lie before or after the window's end. With nothing
// written or no rate, the default place is returned, which is stale.
WindowPlace PlaceWindow(uint64_t time_ns, const BlockStamp& newest, uint64_t written) {
    if (written == 0 || newest.rate == 0) {
        return {};
    }
    const auto newest_position = static_cast<int64_t>(written);
    const auto start = static_cast<int64_t>(newest.position);
    const auto rate = static_cast<int64_t>(newest.rate);
    const int64_t apart =
        time_ns >= newest.time_ns
            ? static_cast<int64_t>(std::min<uint64_t>(time_ns - newest.time_ns, FarNs))
            : -static_cast<int64_t>(std::min<uint64_t>(newest.time_ns - time_ns, FarNs));
    // Sample p is at time + (p - start) / rate: those before time_ns are p < start + apart * rate,
    // so the window ends at start + ceil(apart * rate / 1e9).
    const int64_t scaled = apart * rate;
    int64_t end = start + scaled / 1'000'000'000;
    // Division truncates toward zero, which is already the ceiling for a negative value, so only a
    // positive remainder adds one. At 48000 Hz from position 1000, a frame 1,000,000 ns after the
    // stamp ends at 1048, and one 1,000,001 ns after it ends at 1049.
    if (scaled > 0 && scaled % 1'000'000'000 != 0) {
        end += 1;
    }
    if (end < newest_position) {
        return {end, false};
    }
    // The newest sample's time; the frame draws the newest samples unless they are stale.
    const int64_t newest_ns =
        static_cast<int64_t>(newest.time_ns) + (newest_position - 1 - start) * 1'000'000'000 / rate;
    // A frame exactly StaleNs after the newest sample still draws it; one nanosecond later it
    // draws silence.
    const bool stale = static_cast<int64_t>(std::min<uint64_t>(time_ns, INT64_MAX)) - newest_ns >
                       static_cast<int64_t>(StaleNs);
    return {newest_position, stale};
}

SampleRing::SampleRing()
    : upper_(std::make_unique<std::atomic<float>[]>(Capacity)),
      lower_(std::make_unique<std::atomic<float>[]>(Capacity)) {}

// Writes at the positions from first on, wrapping at Capacity. It touches neither written_ nor
// sequence_, so the caller must already have made the sequence odd.
void SampleRing::Store(std::atomic<float>* trace, const float* samples, size_t count,
                       uint64_t first) {
    for (size_t i = 0; i < count; ++i) {
        trace[(first + i) % Capacity].store(samples == nullptr ? 0.0F : samples[i],
                                            std::memory_order_relaxed);
    }
}

void SampleRing::Write(const float* upper, const float* lower, size_t count, uint64_t first_ns,
                       uint32_t rate) {
    if (count == 0 || rate == 0) {
        return;
    }
    // Of a block longer than the ring, its end only; its stamp moves with it.
    size_t skip = 0;
    if (count > Capacity) {
        skip = count - Capacity;
        // For 70000 samples at 48000 Hz, 4464 are skipped and the stamp moves on by 93,000,000 ns.
        // Skipped samples get no positions: written_ grows by Capacity only.
        first_ns += static_cast<uint64_t>(skip) * 1'000'000'000 / rate;
        count = Capacity;
    }
    const uint64_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    // Pairs with the acquire fence in Window: a reader that picked up any value stored below also
    // sees the odd count, or a later one, when it checks again.
    std::atomic_thread_fence(std::memory_order_release);
    const uint64_t first = written_.load(std::memory_order_relaxed);
    Store(upper_.get(), upper == nullptr ? nullptr : upper + skip, count, first);
    Store(lower_.get(), lower == nullptr ? nullptr : lower + skip, count, first);
    stamp_position_.store(first, std::memory_order_relaxed);
    stamp_time_.store(first_ns, std::memory_order_relaxed);
    stamp_rate_.store(rate, std::memory_order_relaxed);
    written_.store(first + count, std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
}

// The samples themselves stay in place; a written count of 0 is enough to make PlaceWindow answer
// stale and the writer's lookups answer none.
void SampleRing::Clear() {
    const uint64_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    written_.store(0, std::memory_order_relaxed);
    stamp_position_.store(0, std::memory_order_relaxed);
    stamp_time_.store(0, std::memory_order_relaxed);
    stamp_rate_.store(0, std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
}

std::optional<uint64_t> SampleRing::Find(const float* upper, const float* lower, size_t count,
                                         float volume, uint64_t near) const {
    const uint64_t written = written_.load(std::memory_order_relaxed);
    const uint64_t oldest = written > Capacity ? written - Capacity : 0;
    // This also guarantees that last, computed further down, is not below oldest, as std::clamp
    // requires.
    if (count == 0 || written - oldest < count) {
        return std::nullopt;
    }
    // The sample of the largest size gives the factor; a block of one value matches anywhere.
    size_t largest = 0;
    bool varies = false;
    for (size_t i = 0; i < count; ++i) {
        varies = varies || upper[i] != upper[0] || lower[i] != lower[0];
        if (std::fabs(upper[i]) > std::fabs(upper[largest])) {
            largest = i;
        }
    }
    // The factor is taken from the upper trace alone, so an all-zero upper finds nothing. The
    // negated comparison turns away a NaN volume too.
    if (!varies || upper[largest] == 0.0F || !(volume > 0.0F)) {
        return std::nullopt;
    }
    // A source's volume multiplies each sample in float: equal to the factor's product within a
    // few units in the last place of the largest sample.
    const float tolerance = std::fabs(upper[largest]) * 1e-5F;
    const auto held = [&](const std::unique_ptr<std::atomic<float>[]>& trace, uint64_t p) {
        return trace[p % Capacity].load(std::memory_order_relaxed);
    };
    const auto matches = [&](uint64_t first) {
        const float base = held(upper_, first + largest);
        if (base == 0.0F) {
            return false;
        }
        const float factor = upper[largest] / base;
        // Tests one sample before comparing the whole block. With volume 0.5 and a largest sample
        // of 0.4, a held 0.8 gives factor 0.5 and goes on, while a held 0.6 gives about 0.667 and
        // is dropped.
        if (std::fabs(factor - volume) > volume * 1e-4F && std::fabs(factor - 1.0F) > 1e-4F) {
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            if (std::fabs(upper[i] - factor * held(upper_, first + i)) > tolerance ||
                std::fabs(lower[i] - factor * held(lower_, first + i)) > tolerance) {
                return false;
            }
        }
        return true;
    };
    // Outward from near, the nearer of two equally near first.
    const uint64_t last = written - count;
    const uint64_t centre = std::clamp(near, oldest, last);
    for (uint64_t distance = 0; distance <= last - oldest; ++distance) {
        // Both bounds are tested by adding, since subtracting distance first could wrap below
        // zero. With oldest 0, last 10 and centre 8, the order is 8, 7, 9, 6, 10, 5, then on down
        // to 0.
        const bool below = centre >= oldest + distance;
        const bool above = centre + distance <= last;
        if (!below && !above) {
            break;
        }
        if (below && matches(centre - distance)) {
            return centre - distance;
        }
        if (distance != 0 && above && matches(centre + distance)) {
            return centre + distance;
        }
    }
    return std::nullopt;
}

std::optional<uint64_t> SampleRing::PositionAt(uint64_t time_ns) const {
    const uint64_t stamp = stamp_time_.load(std::memory_order_relaxed);
    const uint32_t rate = stamp_rate_.load(std::memory_order_relaxed);
    if (written_.load(std::memory_order_relaxed) == 0 || rate == 0) {
        return std::nullopt;
    }
    const auto position = static_cast<int64_t>(stamp_position_.load(std::memory_order_relaxed));
    const auto apart = static_cast<int64_t>(
        std::min<uint64_t>(time_ns >= stamp ? time_ns - stamp : stamp - time_ns, FarNs));
    // Adding half a second's worth of the scaled unit rounds to the nearest sample: at 48000 Hz,
    // 30,000 ns is 1.44 samples and gives 1, while 31,250 ns is 1.5 and gives 2.
    const int64_t samples = (apart * rate + 500'000'000) / 1'000'000'000;
    const int64_t at = time_ns >= stamp ? position + samples : position - samples;
    const auto written = static_cast<int64_t>(written_.load(std::memory_order_relaxed));
    if (at < std::max<int64_t>(0, written - static_cast<int64_t>(Capacity))) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(std::min(at, written));
}

std::optional<uint64_t> SampleRing::TimeOf(uint64_t position) const {
    const uint32_t rate = stamp_rate_.load(std::memory_order_relaxed);
    if (written_.load(std::memory_order_relaxed) == 0 || rate == 0) {
        return std::nullopt;
    }
    const uint64_t stamp = stamp_time_.load(std::memory_order_relaxed);
    const uint64_t from = stamp_position_.load(std::memory_order_relaxed);
    const uint64_t apart = position >= from ? position - from : from - position;
    // Whole seconds are split off so that the product stays small. At 48000 Hz, 100000 samples
    // give 2 s plus 4000 samples, 2,083,333,333 ns in all.
    const uint64_t ns = apart / rate * 1'000'000'000 + apart % rate * 1'000'000'000 / rate;
    return position >= from ? stamp + ns : stamp - ns;
}

// Rate and written count stay as they are, and the new stamp holds until the next Write replaces
// it with its own.
void SampleRing::Restamp(uint64_t position, uint64_t time_ns) {
    const uint64_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    stamp_position_.store(position, std::memory_order_relaxed);
    stamp_time_.store(time_ns, std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
}

void SampleRing::Stop(uint64_t position) {
    const uint64_t written = written_.load(std::memory_order_relaxed);
    if (written == 0) {
        return;
    }
    // Keeps the start among the samples held: an older position begins at the oldest one, and a
    // position past the end silences only what is appended.
    const uint64_t first =
        std::min(written, std::max(position, written > Capacity ? written - Capacity : 0));
    const uint64_t silent = written - first + host::RecordSamples;
    const uint64_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    Store(upper_.get(), nullptr, silent, first);
    Store(lower_.get(), nullptr, silent, first);
    // The stamp is left alone, so the added silence is timed straight on from the sound. With
    // 10000 written and a stop at 9000, zeros run from 9000 through the appended RecordSamples.
    written_.store(written + host::RecordSamples, std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
}

// On false the spans may already hold a mix of old and new samples, so a caller that falls back on
// its previous window must keep it elsewhere.
bool SampleRing::Window(uint64_t time_ns, std::span<float> upper, std::span<float> lower) const {
    const size_t count = std::min({upper.size(), lower.size(), size_t{host::RecordSamples}});
    // A writer takes microseconds for a block every few milliseconds: a few tries suffice.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const uint64_t before = sequence_.load(std::memory_order_acquire);
        if ((before & 1U) != 0) {
            continue;
        }
        const uint64_t written = written_.load(std::memory_order_relaxed);
        const BlockStamp stamp{stamp_position_.load(std::memory_order_relaxed),
                               stamp_time_.load(std::memory_order_relaxed),
                               stamp_rate_.load(std::memory_order_relaxed)};
        const WindowPlace place = PlaceWindow(time_ns, stamp, written);
        // Positions held: the last Capacity written.
        const int64_t oldest =
            std::max<int64_t>(0, static_cast<int64_t>(written) - static_cast<int64_t>(Capacity));
        for (size_t i = 0; i < count; ++i) {
            const int64_t p = place.end - static_cast<int64_t>(count) + static_cast<int64_t>(i);
            // No upper check is needed, as PlaceWindow never ends a window past written. Since
            // oldest is at least 0, this also keeps a negative p from reaching the unsigned cast.
            const bool held = !place.stale && p >= oldest;
            upper[i] =
                held ? upper_[static_cast<uint64_t>(p) % Capacity].load(std::memory_order_relaxed)
                     : 0.0F;
            lower[i] =
                held ? lower_[static_cast<uint64_t>(p) % Capacity].load(std::memory_order_relaxed)
                     : 0.0F;
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        // A count of 6 before and 7 or 8 now means a writer stepped in during the copy, so the
        // whole copy is made again.
        if (sequence_.load(std::memory_order_relaxed) == before) {
            return true;
        }
    }
    return false;
}

} // namespace lumora::obs
