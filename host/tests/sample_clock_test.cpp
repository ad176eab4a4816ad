// The front ends' count of samples without a pipeline: which samples frame k draws, when it is
// stamped, when the count starts over, and that it keeps only what the next frames need.
#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "frame/sample_clock.h"
#include "frame/sample_mapping.h"

namespace lumora::host {
namespace {

constexpr uint64_t Second = SampleClock::Second;

// Mono float samples whose value is their index, so a window tells where it was cut.
std::vector<float> Ramp(int64_t count) {
    std::vector<float> samples(static_cast<size_t>(count));
    std::iota(samples.begin(), samples.end(), 0.0f);
    return samples;
}

struct Drawn {
    int64_t frame;
    std::vector<float> upper;
};

// Feeds samples in buffers of the given sizes (cycled), drawing each frame once its window is
// there, and the rest at the end, as the element does.
std::vector<Drawn> Feed(SampleClock& clock, const std::vector<float>& samples,
                        const std::vector<size_t>& sizes) {
    std::vector<Drawn> drawn;
    std::vector<float> upper(RecordSamples);
    std::vector<float> lower(RecordSamples);
    const auto draw = [&](bool at_end) {
        while (clock.FrameReady(at_end)) {
            clock.CutWindow(upper, lower);
            EXPECT_EQ(upper, lower); // mono feeds both traces
            drawn.push_back({clock.NextFrame(), upper});
            clock.FrameDone();
        }
        clock.Forget();
    };
    size_t at = 0;
    for (size_t i = 0; at < samples.size(); ++i) {
        const size_t size = std::min(sizes[i % sizes.size()], samples.size() - at);
        clock.BeginBuffer(i == 0 ? 0 : SampleClock::NoTime, i == 0, 0);
        clock.Append(std::span<const float>(samples.data() + at, size), 1, 0, 0);
        at += size;
        draw(false);
    }
    draw(true);
    return drawn;
}

// Frame k starts at sample floor(k * rate * den / num), written out here for each case rather
// than taken from the code under test.
TEST(SampleClockTest, FrameKDrawsTheWindowThatRenderDraws) {
    struct Case {
        int rate;
        FrameRate fps;
        int64_t seconds_x10;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        {44100, {60, 1}, 15, {1024}},  {44100, {30000, 1001}, 12, {1, 7, 333, 4096, 735}},
        {22050, {24, 1}, 9, {100000}}, {48000, {25, 1}, 7, {512, 511, 513}},
        {8000, {60, 1}, 5, {3}},
    };
    for (const Case& c : cases) {
        const int64_t count = c.rate * c.seconds_x10 / 10;
        const std::vector<float> samples = Ramp(count);
        SampleClock clock;
        clock.SetRates(c.rate, c.fps);
        const std::vector<Drawn> drawn = Feed(clock, samples, c.sizes);
        // Every frame whose first sample exists, as lumora render draws them.
        int64_t frames = 0;
        while (frames * c.rate * c.fps.den / c.fps.num < count) {
            ++frames;
        }
        ASSERT_EQ(static_cast<int64_t>(drawn.size()), frames) << c.rate << " " << c.fps.Text();
        for (const Drawn& d : drawn) {
            const int64_t first = d.frame * c.rate * c.fps.den / c.fps.num;
            for (int i = 0; i < RecordSamples; ++i) {
                const float want = first + i < count ? static_cast<float>(first + i) : 0.0f;
                ASSERT_EQ(d.upper[static_cast<size_t>(i)], want)
                    << c.rate << " at " << c.fps.Text() << ": frame " << d.frame << " sample " << i;
            }
        }
        // Only what the frames still to come could need stays: never more than a buffer and a
        // window.
        EXPECT_LE(clock.Kept(), static_cast<size_t>(RecordSamples) +
                                    *std::max_element(c.sizes.begin(), c.sizes.end()));
    }
}

TEST(SampleClockTest, SixteenBitSamplesAndTheChannelsOfTheTraces) {
    SampleClock clock;
    clock.SetRates(1000, {1000, RecordSamples}); // one frame per RecordSamples samples
    // Three channels: the upper trace from channel 2, the lower from channel 0.
    std::vector<int16_t> interleaved;
    for (int i = 0; i < RecordSamples; ++i) {
        interleaved.insert(interleaved.end(),
                           {static_cast<int16_t>(-i), 7, static_cast<int16_t>(i * 64)});
    }
    clock.BeginBuffer(0, false, 0);
    clock.Append(interleaved, 3, 2, 0);
    ASSERT_TRUE(clock.FrameReady(false));
    std::vector<float> upper(RecordSamples);
    std::vector<float> lower(RecordSamples);
    clock.CutWindow(upper, lower);
    for (int i = 0; i < RecordSamples; ++i) {
        EXPECT_EQ(upper[static_cast<size_t>(i)], static_cast<float>(i * 64) / 32768) << i;
        EXPECT_EQ(lower[static_cast<size_t>(i)], static_cast<float>(-i) / 32768) << i;
    }
    clock.FrameDone();
    EXPECT_FALSE(clock.FrameReady(false));
}

TEST(SampleClockTest, FramesAreStampedFromTheFirstSampleAtTheExactRate) {
    SampleClock clock;
    clock.SetRates(44100, {30000, 1001});
    EXPECT_EQ(clock.FrameTime(0), SampleClock::NoTime); // no time before a buffer
    // The first buffer has no time: the segment's start counts.
    clock.BeginBuffer(SampleClock::NoTime, false, 5 * Second);
    struct Case {
        int64_t k;
        uint64_t time;
    };
    for (const Case c : {Case{0, 5 * Second}, Case{1, 5 * Second + 33'366'666},
                         Case{30000, 5 * Second + 1001 * Second},
                         Case{30001, 5 * Second + 1001 * Second + 33'366'666}}) {
        EXPECT_EQ(clock.FrameTime(c.k), c.time) << c.k;
    }
    // Durations fill the time between frames without gaps or rounding drift.
    uint64_t sum = 0;
    for (int64_t k = 0; k < 30000; ++k) {
        sum += clock.FrameDuration(k);
    }
    EXPECT_EQ(sum, 1001 * Second);
    EXPECT_EQ(clock.WindowWait(), uint64_t{RecordSamples} * Second / 44100);
}

TEST(SampleClockTest, OnlyADiscontinuityAwayFromTheCountStartsItOver) {
    // 1000 samples a second at 10 frames a second: a frame is 100 ms, half a frame 50 ms.
    constexpr uint64_t Ms = Second / 1000;
    struct Case {
        const char* name;
        uint64_t time; // of the second buffer, which the count expects at 1000 ms
        bool discont;
        bool restarts;
    };
    const Case cases[] = {
        {"on time, marked", 1000 * Ms, true, false},
        {"within half a frame", 1049 * Ms, true, false},
        {"within half a frame early", 951 * Ms, true, false},
        {"a gap", 1051 * Ms, true, true},
        {"a jump back", 200 * Ms, true, true},
        {"a gap not marked", 3000 * Ms, false, false},
        {"no time", SampleClock::NoTime, true, false},
    };
    const std::vector<float> second(1000, 0.5f);
    for (const Case& c : cases) {
        SampleClock clock;
        clock.SetRates(1000, {10, 1});
        clock.BeginBuffer(0, true, 0);
        clock.Append(Ramp(1000), 1, 0, 0);
        std::vector<float> upper(RecordSamples);
        std::vector<float> lower(RecordSamples);
        while (clock.FrameReady(false)) {
            clock.FrameDone();
        }
        ASSERT_EQ(clock.NextFrame(), 5) << c.name;
        clock.BeginBuffer(c.time, c.discont, 0);
        clock.Append(second, 1, 0, 0);
        if (c.restarts) {
            EXPECT_EQ(clock.NextFrame(), 0) << c.name;
            EXPECT_EQ(clock.Received(), 1000) << c.name;
            EXPECT_EQ(clock.FrameTime(0), c.time) << c.name;
            clock.CutWindow(upper, lower);
            EXPECT_EQ(upper[0], 0.5f) << c.name; // frame 0 starts with the new buffer
        } else {
            EXPECT_EQ(clock.NextFrame(), 5) << c.name;
            EXPECT_EQ(clock.Received(), 2000) << c.name;
            EXPECT_EQ(clock.FrameTime(5), 500 * Ms) << c.name;
            clock.CutWindow(upper, lower);
            EXPECT_EQ(upper[0], 500.0f) << c.name; // frame 5 still starts at sample 500
        }
    }
}

TEST(SampleClockTest, RestartForgetsTheSamplesAndTheFrames) {
    SampleClock clock;
    clock.SetRates(1000, {10, 1});
    clock.BeginBuffer(0, false, 0);
    clock.Append(Ramp(2000), 1, 0, 0);
    clock.FrameDone();
    clock.Restart();
    EXPECT_FALSE(clock.Counting());
    EXPECT_FALSE(clock.FrameReady(true));
    EXPECT_EQ(clock.Received(), 0);
    EXPECT_EQ(clock.NextFrame(), 0);
    EXPECT_EQ(clock.Kept(), 0u);
    clock.BeginBuffer(7 * Second, false, 0);
    EXPECT_TRUE(clock.Counting());
    EXPECT_EQ(clock.FrameTime(1), 7 * Second + Second / 10);
}

} // namespace
} // namespace lumora::host
