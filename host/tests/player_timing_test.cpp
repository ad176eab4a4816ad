// The player's timing without a device: the latency model, the map from play-time back to the
// song, the picture's place in the window and the count of dropped frames.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "base/host_error.h"
#include "player/frame_pacer.h"
#include "player/picture_layout.h"
#include "sound/audio_clock.h"
#include "sound/song_map.h"

namespace lumora::host {
namespace {

// 1000 samples a second and blocks of 100 (0.1 s) keep the numbers plain.
constexpr int Rate = 1000;

TEST(AudioClockTest, PlaybackHearsTheBlockBeforeTheNewest) {
    AudioClock clock(AudioDirection::Playback, Rate);
    EXPECT_EQ(clock.PositionAt(5.0), 0); // nothing handed over yet
    clock.Record({10.0, 0, 100});
    EXPECT_EQ(clock.PositionAt(10.05), 0); // one block in the device: nothing heard yet
    EXPECT_FALSE(clock.Running());
    clock.Record({10.1, 100, 100});
    EXPECT_TRUE(clock.Running());
    struct Case {
        double t;
        int64_t position;
    };
    // Times fall between samples, clear of rounding at a sample's edge.
    for (const Case c : {Case{10.1, 0}, Case{10.1505, 50}, Case{10.2505, 150}, Case{10.4, 200}}) {
        EXPECT_EQ(clock.PositionAt(c.t), c.position) << c.t; // never past what was handed over
    }
    // A late callback does not take the position back.
    clock.Record({10.45, 200, 100});
    EXPECT_EQ(clock.PositionAt(10.45), 200);
    EXPECT_EQ(clock.PositionAt(10.5605), 210);
    EXPECT_NEAR(clock.TimeOf(210), 10.56, 1e-9);
    EXPECT_EQ(clock.Moved(), 300);
}

TEST(AudioClockTest, CaptureShowsUpToTheNewestBlock) {
    AudioClock clock(AudioDirection::Capture, Rate);
    clock.Record({3.0, 0, 100});
    EXPECT_TRUE(clock.Running());
    EXPECT_EQ(clock.PositionAt(3.0), 0);
    EXPECT_EQ(clock.PositionAt(3.0305), 30);
    EXPECT_EQ(clock.PositionAt(3.5), 100); // only what was recorded
    clock.Record({3.1, 100, 100});
    EXPECT_EQ(clock.PositionAt(3.1205), 120);
}

// Blocks handed over one after another, each starting where the last left off, as playback
// hands them to the device: every sample of play-time maps to the song sample it carried,
// however short the loop against the block, from the first block on.
TEST(SongMapTest, EverySampleOfEveryBlockMapsToTheSongSampleItCarried) {
    struct Case {
        PlaySpan span;
        int64_t block;
    };
    const Case cases[] = {
        {{10, 13, true}, 8},     // a loop shorter than a block
        {{5, 6, true}, 256},     // a loop of one sample
        {{40, 140, true}, 256},  // two and a half rounds a block
        {{0, 1000, true}, 256},  // longer than a block
        {{7, 9, false}, 4},      // no loop: on into the silence after the end
        {{0, 50000, false}, 512} // the whole song
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.span.first << ".." << c.span.end << " loop "
                                        << c.span.loop << " block " << c.block);
        SongMap map(c.span);
        std::vector<int64_t> carried; // sample by sample, as the device plays them
        int64_t song = c.span.first;
        for (int b = 0; b < 100; ++b) {
            map.Add(c.block, song, true);
            for (int64_t i = 0; i < c.block; ++i) {
                if (c.span.loop && song >= c.span.end) {
                    song = c.span.first;
                }
                carried.push_back(song++);
            }
        }
        ASSERT_EQ(map.Moved(), static_cast<int64_t>(carried.size()));
        int64_t wrong = 0;
        for (size_t x = 0; x < carried.size(); ++x) {
            wrong += map.SongAt(static_cast<int64_t>(x)) != carried[x];
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SongMapTest, PausesHoldAndSeeksJump) {
    SongMap map({100, 200, true});
    map.Add(10, 100, true);  // 100..109
    map.Add(10, 110, false); // paused at 110
    map.Add(10, 110, true);  // 110..119
    map.Add(10, 195, true);  // a seek: 195..199, then round to 100..104
    struct Case {
        int64_t x, song;
    };
    for (const Case c :
         {Case{0, 100}, Case{9, 109}, Case{10, 110}, Case{19, 110}, Case{20, 110}, Case{29, 119},
          Case{30, 195}, Case{34, 199}, Case{35, 100}, Case{39, 104}, Case{40, 105}}) {
        EXPECT_EQ(map.SongAt(c.x), c.song) << c.x;
    }
    EXPECT_EQ(map.After(150, -60), 190); // seeking back past the start goes round too
    EXPECT_THROW(SongMap({5, 5, true}), HostError);
}

TEST(PictureLayoutTest, DefaultFollowsTheOutputAndFixedEnlargesByWholeSteps) {
    struct Case {
        PixelSize output;
        std::optional<PixelSize> fixed;
        PictureLayout want;
    };
    const Case cases[] = {
        {{800, 600}, std::nullopt, {{800, 600}, {800, 600}, 1, 0, 0}},
        {{800, 1}, std::nullopt, {{800, 1}, {800, MinPictureHeight}, 1, 0, 0}},
        {{640, 480}, PixelSize{64, 48}, {{640, 480}, {64, 48}, 10, 0, 0}},
        {{500, 300}, PixelSize{64, 48}, {{500, 300}, {64, 48}, 6, 58, 6}},
        {{1920, 1080}, PixelSize{96, 280}, {{1920, 1080}, {96, 280}, 3, 816, 120}},
        {{50, 40}, PixelSize{64, 48}, {{50, 40}, {64, 48}, 1, -7, -4}},
    };
    for (const Case& c : cases) {
        const PictureLayout got = LayOut(c.output, c.fixed);
        EXPECT_EQ(got, c.want) << c.output.width << "x" << c.output.height;
    }
    EXPECT_TRUE(LayOut({640, 480}, PixelSize{64, 48}).FillsOutput());
    EXPECT_FALSE(LayOut({500, 300}, PixelSize{64, 48}).FillsOutput());
}

TEST(FramePacerTest, CountsTheRefreshesEachLateFrameMissed) {
    FramePacer pacer(50, false); // 20 ms a frame
    double t = 1.0;
    const double gaps[] = {0.5, 0.02, 0.02, 0.02, 0.029, 0.031, 0.02, 0.061, 0.1};
    for (double gap : gaps) {
        pacer.Presented(t += gap);
    }
    // The first presents (0.5 s while the window maps) are not counted; then 31 ms is one
    // refresh missed, 61 ms two and 100 ms four.
    EXPECT_EQ(pacer.Dropped(), 1 + 2 + 4);
    pacer.Restart();
    pacer.Presented(t += 3.0); // a pause
    EXPECT_EQ(pacer.Dropped(), 7);
}

} // namespace
} // namespace lumora::host
