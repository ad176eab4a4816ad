// The frame driver that every front end draws through, with the real module: Start leaves the
// caller's rounding on its thread while the frames stay those of the show's own mode, and Follow
// brings the show where the settings say, or says it cannot.
#include <cfenv>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_buffer.h"
#include "frame/frame_driver.h"
#include "frame/frame_step.h"
#include "module/module_loader.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace lumora::host {
namespace {

constexpr int32_t Width = 120;
constexpr int32_t Height = 90;

// Frame k's samples: clicks (a burst every 7 frames) over a tone whose period is not a whole
// number of samples.
void FillSamples(int k, std::vector<float>& upper, std::vector<float>& lower) {
    for (size_t i = 0; i < upper.size(); ++i) {
        const double t = static_cast<double>(k * 735 + static_cast<int>(i));
        const float click = k % 7 == 0 && i < 40 ? 0.9F : 0.0F;
        upper[i] = click + 0.3F * static_cast<float>(std::sin(t / 13.7));
        lower[i] = -click + 0.5F * static_cast<float>(std::cos(t / 29.3));
    }
}

// The rounding this thread does, in x87 and, on x86, in SSE too (-1 where they disagree).
int ThreadRounding() {
    const int rounding = std::fegetround();
#if defined(__x86_64__) || defined(__i386__)
    if (static_cast<int>((_mm_getcsr() >> 3) & 0xC00) != rounding) {
        return -1;
    }
#endif
    return rounding;
}

TEST(FrameDriverTest, StartLeavesTheCallersRoundingAndTheFramesTheShows) {
    PluginModule expected_module(LUMORA_MODULE, PluginModule::Copy::Private);
    PluginModule module(LUMORA_MODULE, PluginModule::Copy::Private);
    std::vector<float> upper(RecordSamples);
    std::vector<float> lower(RecordSamples);
    const size_t pixels = static_cast<size_t>(BufferPitch(Width)) * Height;
    std::vector<LumoraPixel> expected(pixels);
    std::vector<LumoraPixel> drawn(pixels);

    FrameStep step(expected_module.Descriptor(), SampleMapping::Offset);
    step.Start();
    std::fesetround(FE_TOWARDZERO);
    FrameDriver driver(module.Descriptor(), SampleMapping::Offset);
    driver.Start();
    const int after_start = ThreadRounding();
    FrameTrail trail(Trail::Fade);
    FrameTrail expected_trail(Trail::Fade);
    int changed = 0;
    for (int k = 0; k < 40; ++k) {
        FillSamples(k, upper, lower);
        driver.Draw(trail, upper, lower, drawn, Width, Height);
        changed += ThreadRounding() != FE_TOWARDZERO;
        std::fesetround(FE_TONEAREST);
        expected_trail.Prepare(expected);
        step.Draw(upper, lower, expected.data(), Width, Height);
        std::fesetround(FE_TOWARDZERO);
        ASSERT_EQ(drawn, expected) << "frame " << k;
    }
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(after_start, FE_TOWARDZERO) << "Start left this thread in another rounding";
    EXPECT_EQ(changed, 0) << "frames after which this thread rounded otherwise";
}

TEST(FrameDriverTest, FollowBringsTheShowWhereTheSettingsSay) {
    PluginModule module(LUMORA_MODULE, PluginModule::Copy::Private);
    const std::vector<float> silence(RecordSamples, 0.0F);
    std::vector<LumoraPixel> buffer(static_cast<size_t>(BufferPitch(Width)) * Height);
    FrameDriver driver(module.Descriptor(), SampleMapping::Offset);
    FrameTrail trail(Trail::Clear);
    struct Step {
        ShowSettings wanted;
        uint8_t silence_byte; // what the mapping makes of silence
    };
    const Step steps[] = {
        {{SampleMapping::Offset, Programme::Cycling, Trail::Clear}, 128},
        {{SampleMapping::Signed, Programme::Palette, Trail::Fade}, 0},
        {{SampleMapping::Signed, Programme::Palette, Trail::Keep}, 0},
        {{SampleMapping::Offset, Programme::Cycling, Trail::Clear}, 128},
    };
    EXPECT_FALSE(driver.Started());
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "programme " << static_cast<int>(s.wanted.programme)
                                        << ", trail " << TrailName(s.wanted.trail));
        EXPECT_TRUE(driver.Follow(s.wanted, &trail));
        EXPECT_TRUE(driver.Started());
        EXPECT_EQ(driver.Shown(), s.wanted.programme);
        EXPECT_EQ(trail.Kind(), s.wanted.trail);
        const ProgrammeFrame drawn = driver.Draw(trail, silence, silence, buffer, Width, Height);
        EXPECT_EQ(drawn.programme, s.wanted.programme);
        EXPECT_EQ(driver.Record().Samples[0][0], s.silence_byte);
    }

    // A module without ToggleMode keeps its programme and says so; the rest still follows.
    PluginDescriptor no_toggle = module.Descriptor();
    no_toggle.ToggleMode = nullptr;
    FrameDriver plain(no_toggle, SampleMapping::Offset);
    EXPECT_FALSE(plain.Follow({SampleMapping::Signed, Programme::Palette, Trail::Keep}, &trail));
    EXPECT_TRUE(plain.Started());
    EXPECT_EQ(plain.Shown(), Programme::Cycling);
    EXPECT_EQ(trail.Kind(), Trail::Keep);
}

} // namespace
} // namespace lumora::host
