// The whole show reduced to one number: a fixed scenario through every segment of both
// programmes, toggles, several geometries (frames outside the limits among them) and a reset in
// the middle. Any change to any pixel of any frame changes the digest.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "host_mode.h"
#include "show_fixture.h"

namespace lumora::test {
namespace {

// FNV-1a, 64 bits.
class Digest {
  public:
    void Add(uint64_t word) {
        for (int byte = 0; byte < 8; ++byte) {
            value_ = (value_ ^ ((word >> (8 * byte)) & 0xFF)) * 0x100000001B3ull;
        }
    }
    uint64_t Value() const { return value_; }

  private:
    uint64_t value_ = 0xCBF29CE484222325ull;
};

// A small generator of our own, so the samples never depend on a library's algorithm.
class SampleSource {
  public:
    uint8_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint8_t>(state_ >> 56);
    }

  private:
    uint64_t state_ = 0x5EED;
};

struct Geometry {
    int32_t width, height, pitch;
};

constexpr Geometry Drawn[] = {
    {256, 64, 258}, // wider than tall, two spare columns
    {96, 5, 96},    // Pitch = Width at the fewest rows that allow it
    {300, 40, 301}, // samples read modulo 256, right arm wrapping to the next row
    {37, 520, 40},  // tall enough for every sample to move a mark
};
constexpr Geometry Undrawn[] = {
    {50, 2, 52}, // too few rows: counted, not drawn
    {0, 9, 12},  // no columns
};

// A new geometry every 50 frames, and every seventh frame one that draws nothing.
const Geometry& GeometryOf(int frame) {
    if (frame % 7 == 6) {
        return Undrawn[frame / 7 % 2];
    }
    return Drawn[frame / 50 % 4];
}

class ShowScenario : public ShowTest {
  protected:
    void Frames(int count) {
        for (int i = 0; i < count; ++i, ++frame_) {
            Canvas& canvas = CanvasFor(GeometryOf(frame_));
            for (auto& trace : canvas.Record.Samples) {
                for (uint8_t& sample : trace) {
                    sample = samples_.Next() >> (frame_ % 3); // vary the swing
                }
            }
            if (host_mode_lowered_) {
                WriteFloatingPointMode(LoweredHostMode);
            }
            Draw(canvas);
            for (LumoraPixel pixel : canvas.Pixels) {
                digest_.Add(pixel);
            }
        }
    }

    // One buffer per geometry, kept between frames as a host that never clears would.
    Canvas& CanvasFor(const Geometry& g) {
        for (Canvas& canvas : canvases_) {
            if (canvas.Width == g.width && canvas.Height == g.height && canvas.Pitch == g.pitch) {
                return canvas;
            }
        }
        canvases_.reserve(8);
        return canvases_.emplace_back(g.width, g.height, g.pitch);
    }

    void Play() {
        Reset(7);
        Frames(950); // the whole cycling loop and into the next
        Toggle();    // palette programme joins at frame 51
        Frames(420); // two refreshes
        Toggle();    // back into the gradient segment without its reset
        Frames(300);
        Reset(9); // start over mid-show
        Frames(120);
        Toggle();
        Frames(150);
        Toggle();
        Toggle();
        Toggle();
        Frames(60);
    }

    bool host_mode_lowered_ = false;
    int frame_ = 0;
    SampleSource samples_;
    Digest digest_;
    std::vector<Canvas> canvases_;
};

constexpr uint64_t ScenarioDigest = 0x2A89511A6C74DB1Dull;

TEST_F(ShowScenario, DrawsTheSamePictureAsBefore) {
    Play();
    EXPECT_EQ(digest_.Value(), ScenarioDigest) << std::hex << "digest 0x" << digest_.Value();
}

// The host's thread rounds toward zero (and on the x87 path keeps a 53-bit significand) before
// every frame: the show works under its own mode and the picture stays the same.
#if LUMORA_HOST_MODE_CAN_CHANGE
TEST_F(ShowScenario, DrawsTheSamePictureUnderTheHostsMode) {
    host_mode_lowered_ = true;
    Play();
    EXPECT_EQ(digest_.Value(), ScenarioDigest) << std::hex << "digest 0x" << digest_.Value();
}
#endif

} // namespace
} // namespace lumora::test
