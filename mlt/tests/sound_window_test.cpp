// Frame k's window begins at render's first sample: in the end of frame k - 1's sound when MLT
// places frame k's sound later, inside frame k's when earlier; at the frame's own first sample
// (and said to be so) when frame k - 1 was not seen or ended elsewhere; silence past the frame's
// end.
#include <gtest/gtest.h>

#include <vector>

#include "sound_window.h"

namespace lumora::mlt {
namespace {

// Frame k's sound: sample n of the clip is n / 10000 on the upper trace, -n / 10000 on the lower.
struct Sound {
    std::vector<float> upper;
    std::vector<float> lower;
};
Sound SoundFrom(int64_t start, int64_t samples) {
    Sound sound;
    for (int64_t n = start; n < start + samples; ++n) {
        sound.upper.push_back(static_cast<float>(n) / 10000.0F);
        sound.lower.push_back(-static_cast<float>(n) / 10000.0F);
    }
    return sound;
}

TEST(SoundLogTest, WindowBeginsAtRendersFirstSample) {
    struct Case {
        const char* name;
        int64_t before_start; // frame k - 1's sound (-1: not seen)
        int64_t before_samples;
        int64_t start; // frame k's, MLT's first sample
        int64_t samples;
        int64_t first; // render's
        bool exact;
        int64_t window_first; // the sample the window begins with
        int64_t heard;        // samples of sound in it; silence after
    };
    const Case cases[] = {
        {"same place", 0, 1471, 1471, 1472, 1471, true, 1471, 512},
        {"one sample late", 0, 1472, 1472, 1471, 1471, true, 1471, 512},
        {"two samples late", 0, 1473, 1473, 1470, 1471, true, 1471, 512},
        {"one sample early", 0, 1470, 1470, 1472, 1471, true, 1471, 512},
        {"frame before not seen", -1, 0, 1472, 1471, 1471, false, 1472, 512},
        {"frame before ended elsewhere", 0, 1400, 1472, 1471, 1471, false, 1472, 512},
        {"short frame", 0, 441, 441, 441, 441, true, 441, 441},
        {"short frame, late", 0, 442, 442, 441, 441, true, 441, 442},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundLog log;
        TraceWindow window;
        const int64_t k = 1;
        if (c.before_start >= 0) {
            const Sound before = SoundFrom(c.before_start, c.before_samples);
            log.Window(k - 1, c.before_start, c.before_start, before.upper, before.lower, window);
        }
        const Sound sound = SoundFrom(c.start, c.samples);
        EXPECT_EQ(log.Window(k, c.start, c.first, sound.upper, sound.lower, window), c.exact);
        for (int64_t i = 0; i < host::RecordSamples; ++i) {
            const float expected =
                i < c.heard ? static_cast<float>(c.window_first + i) / 10000.0F : 0.0F;
            ASSERT_EQ(window.upper[static_cast<size_t>(i)], expected) << "sample " << i;
            ASSERT_EQ(window.lower[static_cast<size_t>(i)], -expected) << "sample " << i;
        }
    }
}

} // namespace
} // namespace lumora::mlt
