// A show brought to frame k draws what a show that drew every frame before it draws: every
// frame of two loops of the cycling programme and of the palette programme's first loop (its
// palette is drawn at random from the second on), drawn after a restart, against the same frame
// drawn in order; the samples change from frame to frame, and the picture is wider than the 256
// samples a trace shows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "frame/frame_buffer.h"
#include "module/module_loader.h"
#include "show_copy.h"

namespace lumora::mlt {
namespace {

constexpr int32_t Width = 300;
constexpr int32_t Height = 40;

// Frame k's samples: a chirp gated on and off, and a square wave.
void SamplesOf(int64_t k, std::array<float, host::RecordSamples>& upper,
               std::array<float, host::RecordSamples>& lower) {
    for (size_t i = 0; i < upper.size(); ++i) {
        const double t = static_cast<double>(k) * 0.033 + static_cast<double>(i) / 44100.0;
        upper[i] = static_cast<float>(0.9 * std::sin(2000.0 * t * t) * ((k / 7) % 2));
        lower[i] = std::sin(600.0 * t) > 0 ? 0.6F : -0.6F;
    }
}

// The picture's columns, without the buffer's two extra ones.
std::vector<LumoraPixel> PictureOf(const ShowCopy& show) {
    std::vector<LumoraPixel> picture;
    const int32_t pitch = host::BufferPitch(Width);
    for (int32_t y = 0; y < Height; ++y) {
        const auto row = show.Picture().subspan(static_cast<size_t>(y * pitch), Width);
        picture.insert(picture.end(), row.begin(), row.end());
    }
    return picture;
}

ShowCopy NewShow() {
    return ShowCopy(host::OpenPrivateModule(LUMORA_TEST_MODULE));
}

TEST(ShowCopyTest, FrameKAfterARestartIsFrameKDrawnInOrder) {
    struct Case {
        host::Programme programme;
        int64_t frames;
    };
    const Case cases[] = {
        {host::Programme::Cycling, 2 * 900 + 20},
        {host::Programme::Palette, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "programme " << static_cast<int>(c.programme));
        ShowShape shape;
        shape.width = Width;
        shape.height = Height;
        shape.settings.programme = c.programme;
        ShowCopy in_order = NewShow();
        std::vector<std::vector<LumoraPixel>> expected;
        std::array<float, host::RecordSamples> upper{};
        std::array<float, host::RecordSamples> lower{};
        for (int64_t k = 0; k < c.frames; ++k) {
            SamplesOf(k, upper, lower);
            ASSERT_TRUE(in_order.Draw(k, shape, upper, lower));
            expected.push_back(PictureOf(in_order));
        }
        // Backwards: every frame restarts the show.
        ShowCopy sought = NewShow();
        int64_t differ = 0;
        int64_t first = -1;
        for (int64_t k = c.frames - 1; k >= 0; --k) {
            SamplesOf(k, upper, lower);
            ASSERT_TRUE(sought.Draw(k, shape, upper, lower));
            if (PictureOf(sought) != expected[static_cast<size_t>(k)]) {
                ++differ;
                first = k;
            }
        }
        EXPECT_EQ(differ, 0) << "the lowest frame that differs is " << first;
        // What restarting cost: never more than one loop a frame.
        EXPECT_LE(sought.CaughtUp(), c.frames * host::ProgrammeTimeline::LoopLength(c.programme));
    }
}

} // namespace
} // namespace lumora::mlt
