// An internet radio station as a live source of sound: its stream read and decoded on a thread of
// its own into a bounded buffer, at the rate its reader asks for, while the reader takes the
// samples at its own pace. A live stream never ends and never waits for its reader: when the
// station drops, the reader gets silence while the stream is opened again with backoff (1, 2, 4
// ... 30 s, base/backoff.h), and the show goes on. The "now playing" title comes with the
// samples it was sent beside.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "audio/drift_resampler.h"

namespace lumora::host {

// What happens to the connection, for the owner's messages and progress: each event carries one
// line that names the station by its masked address.
struct RadioEvent {
    enum class Kind {
        Dropped,    // the stream failed or ended: the line says why and when it is tried again
        Retrying,   // an attempt to open it again failed
        Reconnected // it plays again
    };
    Kind kind;
    std::string line;
};

// At most this much sound is held ahead of the reader (a server's burst at connect, the network's
// jitter); beyond it the oldest samples go.
inline constexpr double RadioBufferSeconds = 6;
// The sound the buffer is kept holding against the drift of the station's clock from the show's
// (audio/drift_resampler.h): room for the network's jitter either way.
inline constexpr double RadioTargetSeconds = 2;
// How long after its sound is due on the show's clock (the samples given since the first read) a
// read waits for a station that is connected but late, before the rest is silence.
inline constexpr double RadioLateSeconds = 0.5;

class RadioSound {
  public:
    // Connects to url and starts reading (AvRadioInput, an https:// server checked against
    // ca_file or the system's authorities); throws HostError when the first connection fails.
    // `events` is called on the reading thread.
    RadioSound(const std::string& url, int rate, std::function<void(const RadioEvent&)> events,
               const std::string& ca_file = {});
    ~RadioSound();
    RadioSound(const RadioSound&) = delete;
    RadioSound& operator=(const RadioSound&) = delete;

    int SampleRate() const { return rate_; }

    // The next upper.size() samples of both traced channels (upper and lower the same size).
    // While the station is connected, waits for them as they arrive, at most until
    // RadioLateSeconds after they are due in real time since the first read (so a reader that keeps
    // real time never falls behind it, whatever the station's own clock does); what is missing
    // then, or while the station is away, is silence.
    void Read(std::span<float> upper, std::span<float> lower);

    // The StreamTitle that came with the samples read last; nullopt before the station sent one.
    std::optional<std::string> StreamTitle() const;
    // The sample from which StreamTitle holds, counted as the reader's samples are (silence
    // included) from the first read: the first one that came after the title in the stream, or
    // the first one read after it when the sound it came with was dropped.
    int64_t StreamTitleFrom() const;
    // The station's name from its latest connection's headers; "" when it gives none.
    std::string StationName() const;

    // What the buffer did so far, in samples: silence given for want of sound, and sound dropped
    // because the buffer was full; and how many times the stream was opened again.
    // Also the sound held now, ahead of the reader, and what the drift's resampler steers by
    // and does (as of the connection's last block).
    struct Counts {
        int64_t silent = 0;
        int64_t dropped = 0;
        int reconnects = 0;
        int64_t held = 0;
        DriftState drift;
    };
    Counts Tally() const;

  private:
    struct Connection;
    void Run(std::unique_ptr<Connection> first);
    void Push(const std::vector<float>& upper, const std::vector<float>& lower,
              const std::optional<std::string>& title, const DriftState& drift);
    void Store(const std::vector<float>& upper, const std::vector<float>& lower,
               const std::optional<std::string>& title);
    void TitlesUpTo(int64_t position);
    int64_t Held() const;
    bool Pause(int seconds);

    std::string url_;
    std::string shown_;
    std::string ca_file_;
    int rate_;
    std::function<void(const RadioEvent&)> events_;
    std::atomic<bool> stop_{false};

    mutable std::mutex mutex_;
    std::condition_variable woken_;
    std::vector<float> upper_; // the ring, capacity samples each
    std::vector<float> lower_;
    int64_t written_ = 0; // samples ever written into the ring
    int64_t read_ = 0;    // samples ever taken out of it (read or dropped)
    int64_t served_ = 0;  // samples ever given to the reader, silence included
    std::chrono::steady_clock::time_point origin_; // the first read
    bool down_ = false;                            // the station is away: reads do not wait
    // Titles by the position of the first sample they came with, oldest first.
    std::deque<std::pair<int64_t, std::optional<std::string>>> titles_;
    std::optional<std::string> title_;
    int64_t title_from_ = 0;                  // the reader's sample from which title_ holds
    std::optional<std::string> latest_title_; // the last one pushed
    std::string station_;
    Counts counts_;

    std::thread thread_;
};

} // namespace lumora::host
