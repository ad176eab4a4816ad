// Where a source's blocks of sound lie on OBS's clock, for the stamps real sources give: OBS's own
// clock (a capture), a media timeline from 0 that loops, seeks, pauses and restarts, and the
// source's sync offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound_clock.h"

namespace lumora::obs {
namespace {

constexpr uint64_t Ms = 1'000'000;
constexpr uint64_t Second = 1000 * Ms;
// OBS's clock when the test's media starts: the machine has been up for half an hour.
constexpr uint64_t Now = 1'723 * Second;
// A block of 1,024 samples at 48 kHz as a source stamps it, rounded down to the nanosecond.
constexpr uint64_t Block = 21'333'333;
// The time from a run's first sample to the end of its k-th block of 1,024, rounded up.
constexpr uint64_t Played(uint64_t k) {
    return (k * 1024 * Second + 47'999) / 48'000;
}

struct Arrival {
    uint64_t stamp; // the source's stamp of the block's first sample
    uint64_t now;   // OBS's clock when it arrived
    int64_t offset; // the source's sync offset
    uint64_t time;  // where the block lies on OBS's clock
};

TEST(SoundClockTest, BlocksLieWhereOBSPlaysThem) {
    struct Case {
        const char* what;
        std::vector<Arrival> blocks;
    };
    const Case cases[] = {
        {"stamps on OBS's clock, sent ahead: as stamped, then straight on",
         {{Now + 100 * Ms, Now, 0, Now + 100 * Ms},
          {Now + 100 * Ms + Block, Now + 20 * Ms, 0, Now + 100 * Ms + Played(1)}}},
        {"a media timeline from 0: from when its first block came, then straight on",
         {{0, Now, 0, Now},
          {Block, Now + 5 * Ms, 0, Now + Played(1)},
          {2 * Block, Now + 30 * Ms, 0, Now + Played(2)}}},
        {"a stamp a little off the timeline: played straight after the block before",
         {{0, Now, 0, Now}, {Block + 3 * Ms, Now + 21 * Ms, 0, Now + Played(1)}}},
        {"a 3 s song's timeline starts again (a loop, a restart): timed again from its arrival",
         {{3 * Second - 2 * Block, Now, 0, Now},
          {3 * Second - Block, Now + 21 * Ms, 0, Now + Played(1)},
          {0, Now + 43 * Ms, 0, Now + 43 * Ms},
          {Block, Now + 64 * Ms, 0, Now + 43 * Ms + Played(1)}}},
        {"a timeline that starts again less than 2 s back keeps its timing, as in libobs",
         {{Second, Now, 0, Now}, {0, Now + 21 * Ms, 0, Now - Second}}},
        {"a seek 10 s ahead: timed again from its arrival",
         {{0, Now, 0, Now}, {10 * Second, Now + 21 * Ms, 0, Now + 21 * Ms}}},
        // A media player's stamps go on with the wall clock across a pause.
        {"a pause of 0.5 s: the timeline's own time after it",
         {{0, Now, 0, Now},
          {Block, Now + 21 * Ms, 0, Now + Played(1)},
          {2 * Block + 500 * Ms, Now + 540 * Ms, 0, Now + 2 * Block + 500 * Ms}}},
        {"a sync offset of 200 ms: each block 200 ms later",
         {{0, Now, 200'000'000, Now + 200 * Ms},
          {Block, Now + 21 * Ms, 200'000'000, Now + 200 * Ms + Played(1)}}},
        {"a capture with a sync offset of -50 ms",
         {{Now, Now, -50'000'000, Now - 50 * Ms},
          {Now + Block, Now + 21 * Ms, -50'000'000, Now - 50 * Ms + Played(1)}}},
        {"the offset changed from 200 to 300 ms: placed anew",
         {{0, Now, 200'000'000, Now + 200 * Ms},
          {Block, Now + 21 * Ms, 300'000'000, Now + 300 * Ms + Block}}},
        // libobs keeps playing straight on when an offset is first set, as here.
        {"an offset first set while playing: straight on until the sound is placed anew",
         {{0, Now, 0, Now},
          {Block, Now + 21 * Ms, 200'000'000, Now + Played(1)},
          {2 * Block + 500 * Ms, Now + 540 * Ms, 200'000'000, Now + 2 * Block + 700 * Ms}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundClock clock;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const Arrival& block = c.blocks[i];
            EXPECT_EQ(clock.Place(block.stamp, 1024, 48000, block.now, block.offset), block.time)
                << "block " << i;
        }
    }
}

// libobs reads the clock a moment before the block reaches the source (on a loaded machine,
// milliseconds before): where it put a block it timed anew is taken instead, with what follows.
TEST(SoundClockTest, RetimeTakesWhereLibobsStartedTheSound) {
    struct Case {
        const char* what;
        uint64_t start; // where libobs says the sound starts
        uint64_t first; // where the first block lies
    };
    const Case cases[] = {
        {"3 ms earlier than the source read the clock", Now - 3 * Ms, Now - 3 * Ms},
        {"further off than a block's gap: the mix moved on, not taken", Now - 200 * Ms, Now},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundClock clock;
        clock.Place(0, 1024, 48000, Now, 0);
        ASSERT_TRUE(clock.TimedFromArrival());
        EXPECT_EQ(clock.Retime(c.start), c.first);
        EXPECT_EQ(clock.Place(Block, 1024, 48000, Now + 21 * Ms, 0), c.first + Played(1));
        EXPECT_FALSE(clock.TimedFromArrival());
    }
}

// libobs's mix started the run later than placed (a mixing step found too little of it): the
// blocks that follow lie after it there, a block placed anew by its own time as before.
TEST(SoundClockTest, ARunShiftedLiesWhereTheMixPlaysIt) {
    SoundClock clock;
    EXPECT_EQ(clock.Place(0, 1024, 48000, Now, 0), Now);
    EXPECT_TRUE(clock.StartedRun());
    EXPECT_EQ(clock.Place(Block, 1024, 48000, Now + 21 * Ms, 0), Now + Played(1));
    EXPECT_FALSE(clock.StartedRun());
    clock.ShiftRun(static_cast<int64_t>(15 * Ms));
    EXPECT_EQ(clock.Place(2 * Block, 1024, 48000, Now + 43 * Ms, 0), Now + 15 * Ms + Played(2));
    EXPECT_FALSE(clock.StartedRun());
    // A seek 10 s ahead: timed from its arrival, not from the shifted run.
    EXPECT_EQ(clock.Place(10 * Second, 1024, 48000, Now + 64 * Ms, 0), Now + 64 * Ms);
    EXPECT_TRUE(clock.StartedRun());
}

TEST(SoundClockTest, ResetForgetsTheSourcesTiming) {
    SoundClock clock;
    EXPECT_EQ(clock.Place(0, 1024, 48000, Now, 0), Now);
    clock.Reset();
    // Another source's timeline from 0, a second later: timed from its own first block.
    EXPECT_EQ(clock.Place(0, 1024, 48000, Now + Second, 0), Now + Second);
}

} // namespace
} // namespace lumora::obs
