// Test fixture: a host-side pixel buffer pre-filled with a pattern no mark can produce (the top
// byte is never 0), and a sample record. The buffer holds exactly Height x Pitch pixels, so the
// sanitizers catch any write outside it.
#pragma once

#include <cstdint>
#include <vector>

#include "frame.h"
#include "lumora/plugin.h"

namespace lumora::test {

inline constexpr LumoraPixel Untouched = 0xA5A5A5A5;

struct Canvas {
    Canvas(int32_t width, int32_t height, int32_t pitch)
        : Width(width), Height(height), Pitch(pitch),
          Pixels(static_cast<size_t>(height) * static_cast<size_t>(pitch), Untouched) {}

    LumoraPixel At(int32_t row, int32_t column) const {
        return Pixels.at(static_cast<size_t>(row) * static_cast<size_t>(Pitch) +
                         static_cast<size_t>(column));
    }

    Frame AsFrame() { return Frame{Pixels.data(), Width, Height, Pitch, &Record}; }

    void FillSamples(int trace, uint8_t value) {
        for (uint8_t& sample : Record.Samples[trace]) {
            sample = value;
        }
    }

    size_t CountWritten() const {
        size_t written = 0;
        for (LumoraPixel pixel : Pixels) {
            written += pixel != Untouched;
        }
        return written;
    }

    void Clear() { Pixels.assign(Pixels.size(), Untouched); }

    int32_t Width;
    int32_t Height;
    int32_t Pitch;
    std::vector<LumoraPixel> Pixels;
    HostSampleRecord Record{};
};

// A 480-row canvas whose samples alternate 20 and 40 from column to column in both traces, so no
// mark covers the centre or the upper arm of its neighbours: every column's four colours can be
// read back from the picture.
struct ScopeProbe : Canvas {
    explicit ScopeProbe(int32_t width) : Canvas(width, 480, width + 2) {
        for (int i = 0; i < 512; ++i) {
            Record.Samples[0][i] = i % 2 == 0 ? 20 : 40;
            Record.Samples[1][i] = i % 2 == 0 ? 20 : 40;
        }
    }
    int32_t UpperRow(int32_t x) const { return 240 - (x % 2 == 0 ? 20 : 40); }
    int32_t LowerRow(int32_t x) const { return 240 + (x % 2 == 0 ? 20 : 40); }
    LumoraPixel UpperCentre(int32_t x) const { return At(UpperRow(x), x); }
    LumoraPixel UpperArm(int32_t x) const { return At(UpperRow(x) - 1, x); }
    LumoraPixel LowerCentre(int32_t x) const { return At(LowerRow(x), x); }
    LumoraPixel LowerArm(int32_t x) const { return At(LowerRow(x) - 1, x); }
};

} // namespace lumora::test
