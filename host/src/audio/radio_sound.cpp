/*
 * Plays a live stream through a ring buffer shared by two threads. The reading thread decodes a
 * frame, picks its two traced channels, resamples them by a ratio that follows the ring's fill,
 * and stores them. Read takes them out, waits no later than its own clock allows, and leaves
 * silence for what is missing. One mutex guards the ring, its positions, the titles and the
 * tallies; a failed connection is closed and replaced by the reading thread after a pause.
 */
#include "audio/radio_sound.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "audio/drift_resampler.h"
#include "audio/trace_channels.h"
#include "av/av_error.h"
#include "av/radio_input.h"
#include "base/backoff.h"
#include "base/host_error.h"
#include "base/masked_url.h"

namespace lumora::host {

// One connection: the stream, its two traced channels at the stream's rate, and the resampler
// to the reader's rate that also absorbs the drift of the station's clock from the reader's.
struct RadioSound::Connection {
    Connection(const std::string& url, const std::atomic<bool>& stop, int rate,
               const std::string& ca_file)
        : input(url, stop, ca_file), doing("radio " + MaskedUrl(url)),
          channels(input.Decoder(), doing),
          drift(input.Decoder().sample_rate, rate, RadioTargetSeconds, doing) {}

    // The frame's samples at the reader's rate into upper and lower; held: the samples the
    // buffer holds ahead of the reader.
    void Take(const AVFrame& decoded, int64_t held) {
        native_upper.clear();
        native_lower.clear();
        if (!channels.Append(decoded, 0, native_upper, native_lower)) {
            // Opened again, the stream is read in its new format.
            throw HostError(doing + ": the stream changed its sound format");
        }
        drift.Convert(native_upper, native_lower, held, upper, lower);
    }

    // Built in the order declared here, which the constructor relies on: channels and drift read
    // the decoder that input opened, and channels needs doing.
    AvRadioInput input;
    std::string doing;
    TraceChannels channels;
    DriftResampler drift;
    AvFrame frame = NewAvFrame();
    std::vector<float> native_upper, native_lower, upper, lower;
};

RadioSound::RadioSound(const std::string& url, int rate,
                       std::function<void(const RadioEvent&)> events, const std::string& ca_file)
    : url_(url), shown_(MaskedUrl(url)), ca_file_(ca_file), rate_(rate),
      events_(std::move(events)) {
    const auto capacity = static_cast<size_t>(RadioBufferSeconds * rate);
    upper_.assign(capacity, 0.0F);
    lower_.assign(capacity, 0.0F);
    // The first connection is made on the caller's thread, before the reading thread exists, so
    // its HostError leaves through the constructor and station_ needs no lock yet.
    auto first = std::make_unique<Connection>(url_, stop_, rate_, ca_file_);
    station_ = first->input.StationName();
    thread_ = std::thread(
        [this, connection = std::move(first)]() mutable { Run(std::move(connection)); });
}

RadioSound::~RadioSound() {
    {
        // stop_ is atomic for the reading loop, yet it changes under the mutex: a waiter that had
        // just found it false could otherwise fall asleep after the notification and miss it.
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    woken_.notify_all();
    thread_.join();
}

bool RadioSound::Pause(int seconds) {
    std::unique_lock lock(mutex_);
    // True when the whole pause has passed, false when stop_ cut it short; other notifications
    // leave the predicate false and the wait goes on.
    return !woken_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stop_.load(); });
}

void RadioSound::Run(std::unique_ptr<Connection> connection) {
    Backoff backoff;
    bool down = false;
    auto down_since = std::chrono::steady_clock::now();
    while (!stop_) {
        try {
            if (!connection) {
                connection = std::make_unique<Connection>(url_, stop_, rate_, ca_file_);
                const std::string station = connection->input.StationName();
                {
                    const std::lock_guard lock(mutex_);
                    station_ = station;
                    down_ = false;
                    ++counts_.reconnects;
                }
                const auto away = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::steady_clock::now() - down_since);
                // Called with the mutex released, so the owner's callback may call Tally or
                // StationName without a deadlock.
                events_({RadioEvent::Kind::Reconnected, "radio " + shown_ +
                                                            ": playing again after " +
                                                            std::to_string(away.count()) + " s"});
                down = false;
            }
            if (!connection->input.Next(*connection->frame)) {
                throw HostError("radio " + shown_ + ": the server ended the stream");
            }
            connection->Take(*connection->frame, Held());
            av_frame_unref(connection->frame.get());
            // Reset only once a frame has been decoded and converted: a server that accepts
            // connections but gives no sound keeps the pause it has reached instead of starting
            // over.
            backoff.Reset();
            Push(connection->upper, connection->lower, connection->input.StreamTitle(),
                 connection->drift.State());
        } catch (const HostError& error) {
            connection.reset();
            if (stop_) {
                break;
            }
            // Only the first failure of an outage marks it and takes its start time; later
            // attempts report Retrying, so the time away covers the whole outage.
            if (!down) {
                down = true;
                {
                    const std::lock_guard lock(mutex_);
                    down_ = true;
                }
                // A Read that is waiting for samples now returns at once, with what the ring still
                // holds and silence for the rest.
                woken_.notify_all();
                down_since = std::chrono::steady_clock::now();
                events_({RadioEvent::Kind::Dropped,
                         std::string(error.what()) + "; silence while it is opened again"});
            } else {
                events_({RadioEvent::Kind::Retrying, std::string(error.what()) +
                                                         "; trying again in " +
                                                         std::to_string(backoff.Seconds()) + " s"});
            }
            if (!Pause(backoff.Seconds())) {
                break;
            }
            backoff.Failed();
        }
    }
}

void RadioSound::Push(const std::vector<float>& upper, const std::vector<float>& lower,
                      const std::optional<std::string>& title, const DriftState& drift) {
    {
        const std::lock_guard lock(mutex_);
        counts_.drift = drift;
        Store(upper, lower, title);
    }
    woken_.notify_all();
}

void RadioSound::Store(const std::vector<float>& upper, const std::vector<float>& lower,
                       const std::optional<std::string>& title) {
    // Compared with the last title pushed, not with title_, which the reader may not have reached.
    // It is queued before the samples go in, so written_ is this block's first position.
    if (title != latest_title_) {
        latest_title_ = title;
        titles_.emplace_back(written_, title);
    }
    const auto capacity = static_cast<int64_t>(upper_.size());
    for (size_t i = 0; i < upper.size(); ++i) {
        const auto at = static_cast<size_t>(written_ % capacity);
        upper_[at] = upper[i];
        lower_[at] = lower[i];
        ++written_;
    }
    // The writes above may have overrun the oldest samples, so read_ moves past them before the
    // lock is released. With capacity 288000, written_ 300000 and read_ 0, 12000 are dropped.
    if (written_ - read_ > capacity) {
        counts_.dropped += written_ - read_ - capacity;
        read_ = written_ - capacity;
        TitlesUpTo(read_);
    }
}

int64_t RadioSound::Held() const {
    const std::lock_guard lock(mutex_);
    return written_ - read_;
}

// The caller holds mutex_, and Read calls this before it advances read_ and served_. With read_
// 1000, served_ 1500 and a title at 1200, the title holds from the reader's sample 1700. When
// several are passed at once, the last one stands.
void RadioSound::TitlesUpTo(int64_t position) {
    while (!titles_.empty() && titles_.front().first <= position) {
        title_ = titles_.front().second;
        // served_ is the reader's count for the ring's sample read_: the title's first sample is
        // as far past it as it is past read_ (a dropped one is taken at the next sample read).
        title_from_ = served_ + std::max<int64_t>(0, titles_.front().first - read_);
        titles_.pop_front();
    }
}

void RadioSound::Read(std::span<float> upper, std::span<float> lower) {
    std::fill(upper.begin(), upper.end(), 0.0F);
    std::fill(lower.begin(), lower.end(), 0.0F);
    const auto wanted = static_cast<int64_t>(upper.size());
    std::unique_lock lock(mutex_);
    // The show's clock: the samples given so far (silence included) since the first read. A
    // read waits no later than the moment its last sample is due on that clock, and a little
    // more, so the reader keeps the wall clock's pace whatever the station's own clock does.
    const auto now = std::chrono::steady_clock::now();
    if (served_ == 0) {
        origin_ = now;
    }
    // At 48000 with 800 samples wanted, the first read waits until at most 0.517 s after origin_.
    // Counting from origin_ rather than from now keeps the lateness of single reads from adding
    // up.
    const auto deadline =
        origin_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(static_cast<double>(served_ + wanted) / rate_ +
                                                    RadioLateSeconds));
    woken_.wait_until(lock, deadline, [&] { return stop_ || down_ || written_ - read_ >= wanted; });
    // With 300 held and 800 wanted, 500 stay zero and count as silent; read_ moves by 300 but
    // served_ by 800, so late sound is played afterwards rather than skipped.
    const int64_t given = std::min(written_ - read_, wanted);
    const auto capacity = static_cast<int64_t>(upper_.size());
    for (int64_t i = 0; i < given; ++i) {
        const auto at = static_cast<size_t>((read_ + i) % capacity);
        upper[static_cast<size_t>(i)] = upper_[at];
        lower[static_cast<size_t>(i)] = lower_[at];
    }
    if (given > 0) {
        TitlesUpTo(read_ + given - 1);
    }
    read_ += given;
    served_ += wanted;
    counts_.silent += wanted - given;
}

std::optional<std::string> RadioSound::StreamTitle() const {
    const std::lock_guard lock(mutex_);
    return title_;
}

int64_t RadioSound::StreamTitleFrom() const {
    const std::lock_guard lock(mutex_);
    return title_from_;
}

std::string RadioSound::StationName() const {
    const std::lock_guard lock(mutex_);
    return station_;
}

RadioSound::Counts RadioSound::Tally() const {
    const std::lock_guard lock(mutex_);
    Counts counts = counts_;
    counts.held = written_ - read_;
    return counts;
}

} // namespace lumora::host
