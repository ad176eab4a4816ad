// When the VLC module's samples are heard: a run of blocks straight on from each other, a pause
// (the next block's timestamp jumps ahead) that moves the samples after it and not those before,
// jitter within the slack that moves nothing, and a restart.
#include <cstdint>

#include <gtest/gtest.h>

#include "sound_times.h"

namespace lumora::vlc {
namespace {

constexpr int Rate = 48000;
constexpr int64_t Slack = 16'666; // half a frame at 30 fps

TEST(SoundTimesTest, PlacesEverySampleOfItsRun) {
    SoundTimes times;
    times.SetRate(Rate, Slack);
    // Blocks of 1024 samples from 1 s on, their stamps as VLC computes them (rounded down).
    for (int64_t b = 0; b < 10; ++b) {
        const int64_t time = 1'000'000 + b * 1024 * 1'000'000 / Rate + (b % 2);
        times.Place(b * 1024, 1024, time, time - 500'000);
    }
    struct Case {
        int64_t sample;
        int64_t time;
    };
    const Case cases[] = {{0, 1'000'000}, {480, 1'010'000}, {1024, 1'021'333}, {9000, 1'187'500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(times.TimeOf(c.sample), c.time);
    }
}

TEST(SoundTimesTest, APauseMovesWhatFollowsOnly) {
    SoundTimes times;
    times.SetRate(Rate, Slack);
    times.Place(0, 4800, 1'000'000, 900'000);
    // Paused for 5 s when sample 2400 (heard at 1.05 s) was due: the next block, stamped 5 s
    // late, arrives as the sound resumes.
    times.Place(4800, 4800, 6'100'000, 6'050'000);
    struct Case {
        int64_t sample;
        int64_t time;
    };
    const Case cases[] = {
        {2399, 1'049'979}, {2400, 6'050'000}, {4800, 6'100'000}, {7200, 6'150'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(times.TimeOf(c.sample), c.time);
    }
    // Once nothing before the pause is asked for, the run before it is forgotten.
    times.Forget(4800);
    EXPECT_EQ(times.TimeOf(7200), 6'150'000);
    // A block a little off its place (within the slack) is not a jump.
    times.Place(9600, 4800, 6'200'000 + Slack, 6'100'000);
    EXPECT_EQ(times.TimeOf(9600), 6'200'000);
    // Back in time: the block and what follows from its own stamp.
    times.Place(14400, 4800, 5'000'000, 6'200'000);
    EXPECT_EQ(times.TimeOf(14399), 6'299'979);
    EXPECT_EQ(times.TimeOf(14400), 5'000'000);
    times.Restart();
    times.Place(0, 480, 9'000'000, 8'000'000);
    EXPECT_EQ(times.TimeOf(240), 9'005'000);
}

} // namespace
} // namespace lumora::vlc
