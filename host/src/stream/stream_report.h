// What a stream tells as it runs, on stderr: for people a line for each song and each change of
// the connection (and the figures every 10 s); with --progress json one JSON object a line. Every
// line passes through WithoutSecrets (base/masked_url.h) before it leaves, and every URL in it is
// shown masked. Each line is one write to stderr, so lines from an input's own thread do not
// mix with the session's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stream/stream_input.h"
#include "stream/stream_settings.h"

namespace lumora::host {

// The figures of the last interval.
struct StreamFigures {
    double stream_seconds = 0; // the show's clock
    double wall_seconds = 0;   // since the show started
    int64_t frames_sent = 0;   // in all
    int64_t frames_dropped = 0;
    double bits_per_second = 0;      // sent over the interval
    std::optional<DriftState> input; // a live input's, as the figures are taken
};

// Where on the stream's clock something shows first: the frame, and its time (its first sample's).
struct FrameTime {
    int64_t frame = 0;
    double seconds = 0;
};

class StreamReport {
  public:
    // secrets: the key and the URL's passwords, never written.
    StreamReport(StreamProgress style, std::vector<std::string> secrets);

    // A song's title, or a playing input's new one, shown from frame `at` on; sample: the
    // session's sample where the song starts.
    void SongStarted(const std::string& input, const InputTags& tags, const FrameTime& at,
                     int64_t sample);
    void TagsChanged(const std::string& input, const InputTags& tags, const FrameTime& at);
    void Skipped(const std::string& input, const std::string& why);
    // A live input lost, retried or back; called from the input's own thread.
    void InputChanged(const std::string& input, const InputNotice& notice);
    void ConnectionUp(const std::string& output);
    void ConnectionDown(const std::string& output, const std::string& why, double retry_seconds);
    void ReconnectAttempt(const std::string& output, int attempt);
    void Figures(const StreamFigures& figures);
    void Ended(const StreamFigures& figures, const std::string& why);

  private:
    // A new song ("song") or new tags of the one playing ("title").
    void NowPlaying(const char* event, const std::string& input, const InputTags& tags,
                    const FrameTime& at, std::optional<int64_t> sample = {}) const;
    void Line(const std::string& text) const;

    StreamProgress style_;
    std::vector<std::string> secrets_;
};

} // namespace lumora::host
