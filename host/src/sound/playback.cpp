/*
 * Feeds a song to the output on the audio thread and works out, for the drawing thread, which song
 * sample is heard at a given time. Fill decodes a block, then adds it to two records: the clock
 * learns when the play-time came, the map which part of the song it carried. Read goes the other
 * way, from time through the clock to play-time and through the map to the song. Pauses, seeks and
 * errors pass between the threads under one lock, which is not held while decoding.
 */
#include "sound/playback.h"

#include <algorithm>
#include <cmath>

#include "base/host_error.h"
#include "sound/steady_clock.h"

namespace lumora::host {

// The map is built before the device, so an empty span throws before any output is opened.
Playback::Playback(std::unique_ptr<AudioSource> heard, std::unique_ptr<AudioSource> shown,
                   PlaySpan span)
    : heard_(std::move(heard)), shown_(std::move(shown)),
      clock_(AudioDirection::Playback, heard_->SampleRate()), map_(span), next_song_(span.first),
      device_(AudioDirection::Playback, "", heard_->SampleRate(),
              [this](std::span<float> block, double time) { Fill(block, time); }) {
    // The device opened paused: no callback has run yet.
    upper_.resize(static_cast<size_t>(device_.BlockSamples()));
    lower_.resize(static_cast<size_t>(device_.BlockSamples()));
}

// The audio thread: the next block of the song, or silence while paused or after the end.
void Playback::Fill(std::span<float> block, double time) {
    const auto n = static_cast<int64_t>(block.size() / 2);
    int64_t song = 0;
    bool silent = false;
    {
        std::lock_guard hold(lock_);
        // A seek is taken even while paused, so the silence is then held at the new place.
        if (seek_) {
            next_song_ = *seek_;
            seek_.reset();
        }
        song = next_song_;
        silent = paused_ || error_ != nullptr;
    }
    // The loop below moves `song`, while the map needs to know where the block began.
    const int64_t start = song;
    const PlaySpan& span = map_.Span();
    if (silent) {
        std::fill(block.begin(), block.end(), 0.0F);
    } else {
        try {
            int64_t done = 0;
            // A block may go round the span, more than once if the loop is short. With [0, 1000)
            // looping, song 900 and n 256, it reads 100 samples from 900, then 156 from 0, and
            // ends at 156.
            while (done < n) {
                if (song >= span.end && span.loop) {
                    song = span.first;
                }
                // Past the end without looping: silence, while the song's count goes on.
                const int64_t take =
                    song < span.end ? std::min(n - done, span.end - song) : n - done;
                const auto from = static_cast<size_t>(done);
                const auto size = static_cast<size_t>(take);
                if (song < span.end) {
                    heard_->Read(song, std::span(upper_).subspan(from, size),
                                 std::span(lower_).subspan(from, size));
                } else {
                    std::fill_n(upper_.begin() + static_cast<std::ptrdiff_t>(from), size, 0.0F);
                    std::fill_n(lower_.begin() + static_cast<std::ptrdiff_t>(from), size, 0.0F);
                }
                song += take;
                done += take;
            }
            for (int64_t i = 0; i < n; ++i) {
                block[static_cast<size_t>(2 * i)] = upper_[static_cast<size_t>(i)];
                block[static_cast<size_t>(2 * i + 1)] = lower_[static_cast<size_t>(i)];
            }
        } catch (...) {
            // An exception must not escape into SDL's C code. The block may be half written, so it
            // is silenced; the error stays for CheckHealthy to rethrow, and later blocks are
            // silent too.
            std::fill(block.begin(), block.end(), 0.0F);
            std::lock_guard hold(lock_);
            error_ = std::current_exception();
            silent = true;
        }
    }
    std::lock_guard hold(lock_);
    // Read before Add moves it: this is the block's first sample in play-time, which also counts
    // silence.
    const int64_t first = map_.Moved();
    map_.Add(n, start, !silent);
    // After a silent block next_song_ stays put, so playing resumes at the sample where it was
    // held.
    if (!silent && !seek_) {
        next_song_ = song;
    }
    clock_.Record({time, first, n});
}

FrameWindow Playback::Read(double t, int64_t offset, std::span<float> upper,
                           std::span<float> lower) {
    FrameWindow window;
    {
        std::lock_guard hold(lock_);
        window.position = clock_.PositionAt(t);
        window.heard = map_.SongAt(window.position);
        window.moved = map_.Moved();
        window.running = clock_.Running();
        window.blocks = clock_.Blocks();
        window.time = t;
    }
    window.first = window.heard + offset;
    // Read outside the lock, so that slow decoding here does not hold up the audio thread.
    shown_->Read(window.first, upper, lower);
    return window;
}

double Playback::TimeOf(int64_t x) {
    std::lock_guard hold(lock_);
    return clock_.TimeOf(x);
}

bool Playback::Ended(double t) {
    const PlaySpan& span = map_.Span();
    if (span.loop) {
        return false;
    }
    std::lock_guard hold(lock_);
    // Beyond the end Fill goes on counting silence, so this turns true once the last sample has
    // been heard, not when it was decoded.
    return map_.SongAt(clock_.Peek(t)) >= span.end;
}

void Playback::SetPaused(bool paused) {
    std::lock_guard hold(lock_);
    paused_ = paused;
}

void Playback::SeekBy(double seconds) {
    std::lock_guard hold(lock_);
    // Counted from what is heard, since next_song_ runs ahead by what the device still holds.
    const int64_t heard = map_.SongAt(clock_.Peek(SteadySeconds()));
    const int64_t by = std::llround(seconds * SampleRate());
    const PlaySpan& span = map_.Span();
    // Looping wraps round: in [0, 1000), 300 back from 100 is 800. Otherwise the target stops at
    // the span's ends, and seeking to its end finishes the song.
    const int64_t target =
        span.loop ? map_.After(heard, by) : std::clamp(heard + by, span.first, span.end);
    // Fill takes it at its next block; a second seek before then replaces this one.
    seek_ = target;
}

void Playback::CheckHealthy(double t) {
    {
        std::lock_guard hold(lock_);
        if (error_) {
            std::rethrow_exception(error_);
        }
    }
    device_.CheckHealthy(t);
}

void Playback::KeepBlocks() {
    std::lock_guard hold(lock_);
    clock_.KeepLog();
}

std::vector<AudioBlock> Playback::TakeBlocks() {
    std::lock_guard hold(lock_);
    return clock_.TakeLog();
}

} // namespace lumora::host
