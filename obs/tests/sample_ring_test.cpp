// The sample ring and the window each frame takes: where a frame's window ends for its time,
// which samples it holds, silence where there is no sound, and windows read whole while the
// audio thread writes. The planes the traces show and the bytes the module gets from them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frame/sample_mapping.h"
#include "sample_ring.h"
#include "trace_planes.h"

namespace lumora::obs {
namespace {

constexpr uint64_t Second = 1'000'000'000;
constexpr size_t Window = host::RecordSamples;

TEST(PlaceWindowTest, EndsWithTheLastSampleBeforeTheFrame) {
    struct Case {
        const char* what;
        uint64_t time_ns;
        BlockStamp newest;
        uint64_t written;
        int64_t end;
        bool stale;
    };
    const Case cases[] = {
        {"nothing written", Second, {0, 0, 0}, 0, 0, true},
        {"no rate", Second, {0, Second, 0}, 4800, 0, true},
        // 48 kHz from 1 s: 50 ms later, samples 0..2399 are before the frame.
        {"inside the newest block", Second + 50'000'000, {0, Second, 48000}, 4800, 2400, false},
        {"one nanosecond later", Second + 50'000'001, {0, Second, 48000}, 4800, 2401, false},
        {"at the block's first sample", Second, {0, Second, 48000}, 4800, 0, false},
        // Before the newest block: timed back from its stamp at its rate.
        {"before the newest block",
         Second + 50'000'000,
         {4800, Second + 100'000'000, 48000},
         9600,
         2400,
         false},
        {"44.1 kHz, a third of a sample", 1'000'007, {0, 0, 44100}, 4410, 45, false},
        // The sound has not reached the frame yet: its newest samples.
        {"after the newest sample",
         2 * Second,
         {0, Second + 900'000'000, 48000},
         4800,
         4800,
         false},
        // The sound stopped more than a second before the frame: silence.
        {"stale", 3 * Second, {0, Second, 48000}, 4800, 4800, true},
        {"far in the future", UINT64_MAX, {0, Second, 48000}, 4800, 4800, true},
        {"far in the past", 0, {0, 100 * Second, 48000}, 4800, -480000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowPlace place = PlaceWindow(c.time_ns, c.newest, c.written);
        EXPECT_EQ(place.stale, c.stale);
        if (!c.stale) {
            EXPECT_EQ(place.end, c.end);
        }
    }
}

// Sample p of the test signal: its position, exact in a float, on the upper trace, negated on
// the lower one.
float Upper(int64_t p) {
    return static_cast<float>(p);
}

// Writes positions [from, to) in blocks of block samples at rate, sample 0 at time 0, or every
// block stamped at time 0 when restamp is false.
void WriteRamp(SampleRing& ring, int64_t from, int64_t to, int64_t block, uint32_t rate,
               bool restamp = true) {
    std::vector<float> upper;
    std::vector<float> lower;
    for (int64_t first = from; first < to; first += block) {
        const int64_t count = std::min(block, to - first);
        upper.resize(static_cast<size_t>(count));
        lower.resize(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            upper[static_cast<size_t>(i)] = Upper(first + i);
            lower[static_cast<size_t>(i)] = -Upper(first + i);
        }
        ring.Write(upper.data(), lower.data(), static_cast<size_t>(count),
                   restamp ? static_cast<uint64_t>(first) * Second / rate : 0, rate);
    }
}

TEST(SampleRingTest, AFrameTakesTheSamplesThatEndAtItsTime) {
    struct Case {
        const char* what;
        int64_t written;  // positions 0..written-1 at 48 kHz, in blocks of 480
        uint64_t time_ns; // the frame's time
        int64_t end;      // the window's end; -1: silence throughout
    };
    const Case cases[] = {
        {"frame inside the sound", 48000, Second / 2, 24000},
        {"frame 512 samples in", 48000, 512 * Second / 48000, 512},
        {"frame before 512 samples: silence first", 48000, 100 * Second / 48000, 100},
        {"frame past the sound: the newest", 48000, Second + Second / 10, 48000},
        {"frame long past the sound: silence", 48000, 3 * Second, -1},
        {"window overwritten since: silence", 2 * static_cast<int64_t>(SampleRing::Capacity),
         Second / 10, -1},
        {"nothing written: silence", 0, Second, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRing ring;
        WriteRamp(ring, 0, c.written, 480, 48000);
        std::vector<float> upper(Window, 99.0F);
        std::vector<float> lower(Window, 99.0F);
        ASSERT_TRUE(ring.Window(c.time_ns, upper, lower));
        const int64_t oldest = c.written - static_cast<int64_t>(SampleRing::Capacity);
        for (size_t i = 0; i < Window; ++i) {
            const int64_t p = c.end - static_cast<int64_t>(Window) + static_cast<int64_t>(i);
            const bool sound = c.end >= 0 && p >= 0 && p >= oldest;
            ASSERT_EQ(upper[i], sound ? Upper(p) : 0.0F) << "sample " << i;
            ASSERT_EQ(lower[i], sound ? -Upper(p) : 0.0F) << "sample " << i;
        }
    }
}

TEST(SampleRingTest, SilenceWhereThereIsNoSound) {
    struct Case {
        const char* what;
        bool muted_block; // the last block written muted
        bool cleared;     // the ring cleared after writing (the source let go)
    };
    const Case cases[] = {
        {"muted", true, false},
        {"cleared", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRing ring;
        WriteRamp(ring, 0, 4800, 480, 48000);
        if (c.muted_block) {
            ring.Write(nullptr, nullptr, 4800, Second / 10, 48000);
        }
        if (c.cleared) {
            ring.Clear();
        }
        std::vector<float> upper(Window, 99.0F);
        std::vector<float> lower(Window, 99.0F);
        ASSERT_TRUE(ring.Window(Second / 5, upper, lower));
        for (size_t i = 0; i < Window; ++i) {
            ASSERT_EQ(upper[i], 0.0F) << i;
            ASSERT_EQ(lower[i], 0.0F) << i;
        }
    }
}

TEST(SampleRingTest, ABlockLongerThanTheRingKeepsItsEnd) {
    const auto count = static_cast<int64_t>(SampleRing::Capacity) * 2 + 100;
    std::vector<float> upper(static_cast<size_t>(count));
    std::vector<float> lower(static_cast<size_t>(count));
    for (int64_t p = 0; p < count; ++p) {
        upper[static_cast<size_t>(p)] = Upper(p);
        lower[static_cast<size_t>(p)] = -Upper(p);
    }
    SampleRing ring;
    ring.Write(upper.data(), lower.data(), upper.size(), 0, 48000);
    std::vector<float> window_upper(Window);
    std::vector<float> window_lower(Window);
    // The frame at the block's end takes its last 512 samples, timed from the block's start.
    ASSERT_TRUE(
        ring.Window(static_cast<uint64_t>(count) * Second / 48000, window_upper, window_lower));
    for (size_t i = 0; i < Window; ++i) {
        ASSERT_EQ(window_upper[i], Upper(count - static_cast<int64_t>(Window - i))) << i;
        ASSERT_EQ(window_lower[i], -Upper(count - static_cast<int64_t>(Window - i))) << i;
    }
}

// One block of upper (the lower trace negated), sample 0 at time 0.
void WriteValues(SampleRing& ring, const std::vector<float>& upper) {
    std::vector<float> lower(upper.size());
    for (size_t i = 0; i < upper.size(); ++i) {
        lower[i] = -upper[i];
    }
    ring.Write(upper.data(), lower.data(), upper.size(), 0, 48000);
}

// Where the samples a mixing step took lie among those held: found nearest to the position
// expected, whatever the source's volume, never for silence or samples no longer held.
TEST(SampleRingTest, FindLocatesSamplesAmongThoseHeld) {
    constexpr size_t Count = 256;
    // Positions 0..4799, each its own value; and a song whose every 1,000 samples repeat.
    std::vector<float> ramp(4800);
    std::vector<float> repeating(4800);
    for (size_t p = 0; p < ramp.size(); ++p) {
        ramp[p] = static_cast<float>(p) + 1;
        repeating[p] = static_cast<float>(p % 1000) + 1;
    }
    struct Case {
        const char* what;
        const std::vector<float>* held;
        std::vector<float> stretch; // what the step took, of the upper trace
        float volume;               // the source's
        uint64_t near;
        std::optional<uint64_t> found;
    };
    const auto part = [](const std::vector<float>& from, size_t first, float factor = 1.0F) {
        std::vector<float> stretch(from.begin() + static_cast<int64_t>(first),
                                   from.begin() + static_cast<int64_t>(first + Count));
        for (float& sample : stretch) {
            sample *= factor;
        }
        return stretch;
    };
    std::vector<float> one_off = part(ramp, 1000);
    one_off[100] += 1;
    const Case cases[] = {
        {"where it lies, far from near", &ramp, part(ramp, 1000), 1.0F, 4000, 1000},
        {"at half the volume", &ramp, part(ramp, 1000, 0.5F), 0.5F, 0, 1000},
        {"at 0.3 of it, a factor inexact in float", &ramp, part(ramp, 3000, 0.3F), 0.3F, 0, 3000},
        {"unscaled at half the volume (a mix it is not sent to)", &ramp, part(ramp, 1000), 0.5F, 0,
         1000},
        {"scaled otherwise than by the volume", &ramp, part(ramp, 1000, 0.5F), 1.0F, 1000,
         std::nullopt},
        {"the newest samples", &ramp, part(ramp, 4800 - Count), 1.0F, 0, 4800 - Count},
        {"negated: not the same sound", &ramp, part(ramp, 1000, -1.0F), 1.0F, 1000, std::nullopt},
        {"one sample off", &ramp, one_off, 1.0F, 1000, std::nullopt},
        {"one value throughout (silence)", &ramp, std::vector<float>(Count, 0.25F), 1.0F, 0,
         std::nullopt},
        {"a muted source", &ramp, part(ramp, 1000, 0.0F), 0.0F, 1000, std::nullopt},
        {"a repeating song: the copy nearest near", &repeating, part(repeating, 1500), 1.0F, 2600,
         2500},
        {"a repeating song, near the first copy", &repeating, part(repeating, 1500), 1.0F, 400,
         500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRing ring;
        WriteValues(ring, *c.held);
        std::vector<float> lower(c.stretch.size());
        for (size_t i = 0; i < lower.size(); ++i) {
            lower[i] = -c.stretch[i];
        }
        EXPECT_EQ(ring.Find(c.stretch.data(), lower.data(), Count, c.volume, c.near), c.found);
    }
    // Samples written over since, and more samples than the ring holds.
    SampleRing ring;
    WriteRamp(ring, 0, 2 * static_cast<int64_t>(SampleRing::Capacity), 4096, 48000);
    std::vector<float> upper(Count);
    std::vector<float> lower(Count);
    for (size_t i = 0; i < Count; ++i) {
        upper[i] = Upper(static_cast<int64_t>(100 + i));
        lower[i] = -upper[i];
    }
    EXPECT_EQ(ring.Find(upper.data(), lower.data(), Count, 1.0F, 100), std::nullopt);
    SampleRing short_ring;
    WriteRamp(short_ring, 0, 100, 100, 48000);
    EXPECT_EQ(short_ring.Find(upper.data(), lower.data(), Count, 1.0F, 0), std::nullopt);
}

// Samples timed anew where the mix plays them: a position's time and the position of a time,
// before and after, and the window a frame takes then.
TEST(SampleRingTest, RestampTimesTheSamplesAnew) {
    SampleRing ring;
    EXPECT_EQ(ring.PositionAt(Second), std::nullopt);
    EXPECT_EQ(ring.TimeOf(0), std::nullopt);
    WriteRamp(ring, 0, 9600, 480, 48000);
    EXPECT_EQ(ring.TimeOf(4800), Second / 10);
    EXPECT_EQ(ring.PositionAt(Second / 10), 4800u);
    EXPECT_EQ(ring.PositionAt(Second / 10 + 10'000), 4800u) << "rounded to the nearest";
    EXPECT_EQ(ring.PositionAt(Second / 10 + 11'000), 4801u) << "rounded to the nearest";
    EXPECT_EQ(ring.PositionAt(Second), 9600u) << "not come yet: the count written";

    ring.Restamp(2400, Second);
    EXPECT_EQ(ring.TimeOf(2400), Second);
    EXPECT_EQ(ring.TimeOf(2880), Second + Second / 100);
    EXPECT_EQ(ring.TimeOf(1920), Second - Second / 100);
    EXPECT_EQ(ring.PositionAt(Second + Second / 100), 2880u);
    std::vector<float> upper(Window);
    std::vector<float> lower(Window);
    ASSERT_TRUE(ring.Window(Second, upper, lower));
    EXPECT_EQ(upper.back(), Upper(2399));
    EXPECT_EQ(lower.front(), -Upper(2400 - static_cast<int64_t>(Window)));

    SampleRing overwritten;
    WriteRamp(overwritten, 0, 2 * static_cast<int64_t>(SampleRing::Capacity), 4096, 48000);
    EXPECT_EQ(overwritten.PositionAt(0), std::nullopt) << "no longer held";
}

// The sound stopped where OBS let it go unheard: a frame over the stop draws what came before it
// and silence after it, a frame after it flat traces (not the last samples heard); sound that
// comes again is drawn from its own stamp.
TEST(SampleRingTest, AStopDrawsSilenceFromIt) {
    struct Case {
        const char* what;
        uint64_t time_ns;
        int64_t end; // the window's end; positions from 4600 on are silence
    };
    const Case cases[] = {
        {"at the stop", 4600 * Second / 48000, 4600},
        {"over the stop", 4700 * Second / 48000, 4700},
        {"after the samples held", Second / 2, 4800 + static_cast<int64_t>(Window)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRing ring;
        WriteRamp(ring, 0, 4800, 480, 48000);
        ring.Stop(4600);
        std::vector<float> upper(Window, 99.0F);
        std::vector<float> lower(Window, 99.0F);
        ASSERT_TRUE(ring.Window(c.time_ns, upper, lower));
        for (size_t i = 0; i < Window; ++i) {
            const int64_t p = c.end - static_cast<int64_t>(Window) + static_cast<int64_t>(i);
            ASSERT_EQ(upper[i], p < 4600 ? Upper(p) : 0.0F) << "sample " << i;
            ASSERT_EQ(lower[i], p < 4600 ? -Upper(p) : 0.0F) << "sample " << i;
        }
    }
    SampleRing ring;
    WriteRamp(ring, 0, 4800, 480, 48000);
    ring.Stop(4600);
    const std::vector<float> again(Window, 0.5F);
    ring.Write(again.data(), again.data(), again.size(), Second, 48000);
    std::vector<float> upper(Window);
    std::vector<float> lower(Window);
    ASSERT_TRUE(ring.Window(Second + Second / 10, upper, lower));
    EXPECT_EQ(upper, again);
}

// The audio thread writes blocks while the graphics thread reads windows: every window read is
// one run of consecutive samples from one moment, never parts of two. Blocks as long as the ring
// rewrite the window's samples while it is read; a window read then must be refused.
TEST(SampleRingTest, WindowsAreWholeWhileTheAudioThreadWrites) {
    struct Case {
        const char* what;
        int64_t block;
        int64_t total; // samples written at least
        bool pause;    // a pause after each block, as a capture's callbacks have
    };
    const Case cases[] = {
        {"blocks of 441, back to back", 441, 4'000'000, false},
        {"blocks as long as the ring", static_cast<int64_t>(SampleRing::Capacity),
         500 * static_cast<int64_t>(SampleRing::Capacity), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRing ring;
        std::atomic<bool> done{false};
        std::atomic<int64_t> windows{0};
        // The writer goes on until the reader has read some windows (on a busy machine it may
        // start late), as long as positions stay exact in a float.
        constexpr int64_t ExactFloats = int64_t{1} << 24;
        std::thread writer([&] {
            for (int64_t from = 0;
                 from + c.block <= ExactFloats && (from < c.total || windows.load() < 100);
                 from += c.block) {
                // Every block stamped at 0: the frame at 0.5 s takes the newest samples.
                WriteRamp(ring, from, from + c.block, c.block, 44100, false);
                if (c.pause) {
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                }
            }
            done.store(true);
        });
        std::vector<float> upper(Window);
        std::vector<float> lower(Window);
        bool whole = true;
        while (!done.load() && whole) {
            if (!ring.Window(Second / 2, upper, lower) || upper[0] == 0.0F) {
                continue; // refused, or nothing written yet
            }
            windows.fetch_add(1);
            for (size_t i = 0; i < Window && whole; ++i) {
                whole = upper[i] == upper[0] + static_cast<float>(i) && lower[i] == -upper[i];
                EXPECT_TRUE(whole) << "window " << windows.load() << " sample " << i << ": "
                                   << upper[i] << " after " << upper[0];
            }
        }
        writer.join();
        EXPECT_GT(windows.load(), 0);
    }
}

// A frame rendered late reads the oldest samples the ring still holds: the very ones the writer
// overwrites with its next block. Every window read is one run of consecutive samples (after
// silence, where it reaches below what the ring holds), never some of them overwritten.
TEST(SampleRingTest, TheOldestSamplesAreReadWholeWhileTheWriterOverwritesThem) {
    constexpr uint32_t Rate = 48000;
    constexpr int64_t Block = 480;
    // Positions stay exact in a float (as position + 1: 0 is silence); a new ring once they
    // would not.
    constexpr int64_t ExactFloats = int64_t{1} << 24;
    constexpr int64_t Reads = 50'000;
    int64_t windows = 0;
    int64_t refused = 0;
    int64_t torn = 0;
    std::string first_torn;
    while (windows < Reads && torn == 0) {
        SampleRing ring;
        // What the writer has written, published after each block.
        std::atomic<int64_t> published{0};
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            std::vector<float> upper(Block);
            std::vector<float> lower(Block);
            for (int64_t first = 0; first + Block <= ExactFloats && !stop.load(); first += Block) {
                for (int64_t i = 0; i < Block; ++i) {
                    upper[static_cast<size_t>(i)] = static_cast<float>(first + i + 1);
                    lower[static_cast<size_t>(i)] = -static_cast<float>(first + i + 1);
                }
                ring.Write(upper.data(), lower.data(), Block,
                           static_cast<uint64_t>(first) * Second / Rate, Rate);
                published.store(first + Block);
            }
            published.store(-1);
        });
        std::vector<float> upper(Window);
        std::vector<float> lower(Window);
        for (int64_t newest = published.load(); newest >= 0 && windows < Reads && torn == 0;
             newest = published.load()) {
            const int64_t oldest = newest - static_cast<int64_t>(SampleRing::Capacity);
            if (oldest < 0) {
                continue;
            }
            // The window that ends a block's length into the oldest samples held.
            const int64_t end = oldest + Block;
            if (!ring.Window(static_cast<uint64_t>(end) * Second / Rate + 1, upper, lower)) {
                ++refused;
                continue;
            }
            ++windows;
            // The first sample drawn fixes which position each sample must hold.
            size_t i = 0;
            while (i < Window && upper[i] == 0.0F) {
                ++i;
            }
            const float start = i < Window ? upper[i] - static_cast<float>(i) : 0.0F;
            for (; i < Window; ++i) {
                if (upper[i] != start + static_cast<float>(i) || lower[i] != -upper[i]) {
                    if (torn++ == 0) {
                        first_torn = "sample " + std::to_string(i) + " holds " +
                                     std::to_string(upper[i]) + " / " + std::to_string(lower[i]) +
                                     ", not position " + std::to_string(start + i - 1);
                    }
                    break;
                }
            }
        }
        stop.store(true);
        writer.join();
    }
    EXPECT_EQ(torn, 0) << torn << " of " << windows << " windows torn (" << refused
                       << " refused); the first: " << first_torn;
}

TEST(TracePlanesTest, TheFirstTwoChannelsBecomeTheRecordsBytes) {
    // Planes of one sample each; the record's first byte of each trace.
    const float planes[6] = {0.5F, -1.0F, 0.25F, 0.0F, 1.0F, 0.0F};
    const uint8_t* pointers[6];
    for (size_t i = 0; i < 6; ++i) {
        pointers[i] = reinterpret_cast<const uint8_t*>(&planes[i]);
    }
    struct Case {
        const char* what;
        size_t channels;
        bool muted;
        host::SampleMapping mapping;
        uint8_t upper;
        uint8_t lower;
    };
    const Case cases[] = {
        {"stereo", 2, false, host::SampleMapping::Offset, 192, 0},
        {"5.1: front left and right", 6, false, host::SampleMapping::Offset, 192, 0},
        {"mono: both traces", 1, false, host::SampleMapping::Offset, 192, 192},
        {"signed bytes", 2, false, host::SampleMapping::Signed, 64, 128},
        {"muted: flat", 2, true, host::SampleMapping::Offset, 128, 128},
        {"muted, signed: flat", 2, true, host::SampleMapping::Signed, 0, 0},
        {"no channels: flat", 0, false, host::SampleMapping::Offset, 128, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TracePlanes traces = PlanesOf(pointers, c.channels, c.muted);
        SampleRing ring;
        ring.Write(traces.upper, traces.lower, 1, 0, 48000);
        std::vector<float> upper(Window);
        std::vector<float> lower(Window);
        ASSERT_TRUE(ring.Window(Second / 48000, upper, lower));
        HostSampleRecord record{};
        host::FillSampleRecord(record, upper, lower, c.mapping);
        EXPECT_EQ(record.Samples[0][Window - 1], c.upper);
        EXPECT_EQ(record.Samples[1][Window - 1], c.lower);
    }
}

} // namespace
} // namespace lumora::obs
