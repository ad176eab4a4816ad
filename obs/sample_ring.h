// The samples of the chosen sound source, handed from OBS's audio thread to the graphics thread
// that draws: a ring of the newest samples of the two traced channels, written by one thread at a
// time and read by another without a lock. Nothing is allocated after construction, so the audio
// callback that writes never waits for memory and never for the drawing.
//
// Which samples a frame draws: the frame shown at time T (OBS's video frame time, in nanoseconds
// on the clock OBS stamps audio with) takes the RecordSamples samples per trace that end at T: the
// last sample timed before T and the ones before it. Samples are timed from the newest block's
// stamp at the block's rate, so continuous sound is timed exactly; after a gap in the sound, older
// samples count as if they had run straight on. The writer may time them anew (Restamp) from one
// sample it found (Find) where OBS's mix played it. Sound that has not reached T yet (a capture
// arrives a little after its time) gives the newest samples; sound that stopped more than
// StaleNs before T, or never came, gives silence: flat traces.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace lumora::obs {

// Where the newest block of samples stands: its first sample's position in the count of samples
// written, that sample's time, and the rate of the block.
struct BlockStamp {
    uint64_t position = 0;
    uint64_t time_ns = 0;
    uint32_t rate = 0;
};

// Samples older than this before the frame's time are no longer drawn: the sound stopped.
inline constexpr uint64_t StaleNs = 1'000'000'000;

// The window a frame at time_ns takes, as positions [end - count, end) in the count of samples
// written (which may start below 0: silence there). written samples exist, the newest block
// stamped by newest; stale is true when the frame draws silence instead.
struct WindowPlace {
    int64_t end = 0;
    bool stale = true;
};
WindowPlace PlaceWindow(uint64_t time_ns, const BlockStamp& newest, uint64_t written);

class SampleRing {
  public:
    // Samples kept per trace: 1.36 s at 48 kHz. A frame's window may lie that far behind the
    // newest sample: a source may send its sound ahead of its time, and a frame may be rendered
    // (in a screenshot, say) well after the graphics thread set its time.
    static constexpr size_t Capacity = 65536;

    SampleRing();

    // The writer (one thread at a time): count samples of each trace, the first at first_ns and
    // the rest 1/rate apart. A null upper or lower writes silence for that trace (a muted
    // source). Lock-free; allocates nothing.
    void Write(const float* upper, const float* lower, size_t count, uint64_t first_ns,
               uint32_t rate);

    // Forgets every sample, so frames draw silence until the next Write. Only while no Write runs
    // (the writer is unhooked first); a reader may be reading.
    void Clear();

    // The reader: the window of the frame at time_ns into upper and lower (RecordSamples each).
    // False when a writer kept overwriting what it read: the caller draws its previous window.
    bool Window(uint64_t time_ns, std::span<float> upper, std::span<float> lower) const;

    // For the writer (never while a Write runs): where the count samples of upper and lower lie
    // among those held, each of them the held sample times volume (or times 1: libobs leaves a
    // mix that the source is not sent to unscaled), the position nearest to near; none when they
    // are not held, or are all one value (silence matches anywhere). Only those factors: a
    // decaying note matches a louder stretch of itself a few periods earlier at some other one.
    std::optional<uint64_t> Find(const float* upper, const float* lower, size_t count, float volume,
                                 uint64_t near) const;
    // For the writer, as the samples are timed now: the position of the sample timed at time_ns
    // (rounded to the nearest; the count written when it has not come yet; none when it is older
    // than those held), and the time of a position (none before the first Write).
    std::optional<uint64_t> PositionAt(uint64_t time_ns) const;
    std::optional<uint64_t> TimeOf(uint64_t position) const;
    // The writer: sample position lies at time_ns from now on, and the others around it, at the
    // newest block's rate.
    void Restamp(uint64_t position, uint64_t time_ns);
    // The writer: the sound stopped at position. The samples from there on are silence (OBS let
    // them go unheard), and so is a window's worth after them, timed straight on: a frame after
    // the stop draws flat traces, not the last samples heard.
    void Stop(uint64_t position);

  private:
    void Store(std::atomic<float>* trace, const float* samples, size_t count, uint64_t first);

    // A sequence count, odd while a writer writes: a reader that sees it change reads again.
    std::atomic<uint64_t> sequence_{0};
    std::atomic<uint64_t> written_{0};
    std::atomic<uint64_t> stamp_position_{0};
    std::atomic<uint64_t> stamp_time_{0};
    std::atomic<uint32_t> stamp_rate_{0};
    std::unique_ptr<std::atomic<float>[]> upper_;
    std::unique_ptr<std::atomic<float>[]> lower_;
};

} // namespace lumora::obs
