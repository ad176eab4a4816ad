// The player's timing without a device: the latency model, the picture's place in the window and
// the count of dropped frames.
#include <optional>

#include <gtest/gtest.h>

#include "player/frame_pacer.h"
#include "player/picture_layout.h"
#include "sound/audio_clock.h"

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
