#include "sound/song_map.h"

#include <algorithm>

#include "base/host_error.h"

namespace lumora::host {

namespace {

// Runs kept for mapping play-time back to the song: far more than the device holds. Each block
// adds at most one, however short the loop, since a run goes round the span.
constexpr size_t KeptRuns = 64;

} // namespace

SongMap::SongMap(PlaySpan span) : span_(span) {
    if (span.end <= span.first) {
        throw HostError("nothing to play: the part of the song to play is empty");
    }
}

int64_t SongMap::After(int64_t song, int64_t count) const {
    if (!span_.loop) {
        return song + count;
    }
    const int64_t length = span_.end - span_.first;
    return span_.first + (((song - span_.first + count) % length) + length) % length;
}

void SongMap::Add(int64_t count, int64_t song, bool advances) {
    if (!runs_.empty()) {
        const Run& last = runs_.back();
        if (last.advances && advances && After(last.song_first, last.count) == After(song, 0)) {
            runs_.back().count += count;
            moved_ += count;
            return;
        }
    }
    runs_.push_back({moved_, count, song, advances});
    moved_ += count;
    if (runs_.size() > KeptRuns) {
        runs_.pop_front();
    }
}

int64_t SongMap::SongAt(int64_t x) const {
    for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
        if (x >= run->play_first) {
            const int64_t into = std::min(x - run->play_first, run->count);
            return run->advances ? After(run->song_first, into) : run->song_first;
        }
    }
    return span_.first;
}

} // namespace lumora::host
