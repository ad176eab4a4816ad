// Which song sample each sample of play-time carried: the map from the model's position (in
// play-time, see sound/audio_clock.h) back to the song, through loops, seeks and pauses.
#pragma once

#include <cstdint>
#include <deque>

namespace lumora::host {

// What part of the song plays: [first, end) in sample indices, again from first when looping.
// Never empty.
struct PlaySpan {
    int64_t first = 0;
    int64_t end = 0;
    bool loop = false;
};

// Not thread-safe: playback adds from the audio thread and asks from the drawing thread under
// one lock.
class SongMap {
  public:
    // Throws HostError for an empty span.
    explicit SongMap(PlaySpan span);

    // The song sample `count` samples after `song`: round the span when looping, on past its end
    // (into silence) when not. With count 0 it is where a block starting at `song` starts.
    int64_t After(int64_t song, int64_t count) const;

    // The next `count` samples of play-time carried the song from `song` on (as After counts),
    // or, when they do not advance, the silence of a pause held at `song`.
    void Add(int64_t count, int64_t song, bool advances);

    // The song sample at play-time x: the span's first before anything was added, the sample
    // after the last one added beyond what was added.
    int64_t SongAt(int64_t x) const;

    // Play-time added so far.
    int64_t Moved() const { return moved_; }

    const PlaySpan& Span() const { return span_; }

  private:
    // A stretch of play-time that carried the song from song_first on, or held it there.
    struct Run {
        int64_t play_first;
        int64_t count;
        int64_t song_first;
        bool advances;
    };

    const PlaySpan span_;
    std::deque<Run> runs_;
    int64_t moved_ = 0;
};

} // namespace lumora::host
