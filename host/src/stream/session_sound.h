// The sound of a whole stream: its inputs one after another on one sample clock, with no gap
// and nothing overlapped, read ahead as far as the frames and the encoder ask. An input that
// cannot be opened or breaks midway is reported and the next one follows from the sample where
// it stopped. Where each song starts, and where its tags change, is kept on the same clock.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "stream/playlist.h"
#include "stream/stream_input.h"
#include "stream/stream_report.h"

namespace lumora::host {

// A song that starts, or new tags of the one playing, from sample `at` of the session on.
struct SongMark {
    int64_t at = 0;
    std::string input;
    InputTags tags;
    std::string cover; // the file whose cover art shows (CoverFile)
    bool new_song = true;
};

class SessionSound {
  public:
    // start: the session's clock at its first sample.
    SessionSound(Playlist& playlist, const InputContext& context, StreamReport& report,
                 int64_t start = 0, InputOpener open = OpenStreamInput);

    // Reads inputs until samples [.., until) are kept; answers the end of the session's sound so
    // far (less than until only when the list has ended). Throws HostError when a whole pass of
    // the list gave no sound.
    int64_t Fill(int64_t until);
    // The first and second channel from sample first on; silence outside what is kept.
    void Read(int64_t first, std::span<float> left, std::span<float> right) const;
    // Interleaved samples [from, to), which must be kept.
    void Interleaved(int64_t from, int64_t to, std::vector<float>& stereo) const;
    // Samples before `before` are no longer needed.
    void Forget(int64_t before);
    // What the input playing now holds ahead of the show and how its drift is nudged; none
    // between inputs and for a file.
    std::optional<DriftState> Drift() const { return input_ ? input_->Drift() : std::nullopt; }
    // The next mark at or before sample `upto`, taken from the queue.
    std::optional<SongMark> TakeMark(int64_t upto);

  private:
    bool OpenNext();
    // The first `got` samples per channel of block_, read from the input.
    void Keep(size_t got);
    // Marks new tags of the input, which took effect in the block of `got` samples just read.
    void NoteTags(size_t got);

    Playlist& playlist_;
    InputContext context_;
    StreamReport& report_;
    InputOpener open_;
    std::unique_ptr<StreamInput> input_;
    std::string input_name_;
    bool ended_ = false;
    size_t failed_in_a_row_ = 0;
    std::deque<float> kept_; // interleaved, from sample first_ on
    int64_t first_ = 0;
    std::deque<SongMark> marks_;
    std::vector<float> block_;
};

} // namespace lumora::host
