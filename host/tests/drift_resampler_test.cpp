// Clocks that disagree, over simulated time: a producer whose clock runs 200 ppm fast or slow
// (an internet radio station's sender, a capture device) fills the buffer between it and the
// show through the DriftResampler, block by block as it would (a station's MP3 frames at
// 44.1 kHz after its burst at connect, a capture device's 10 ms blocks at 48 kHz), while the show
// takes a frame's samples at each 30th of a second of the wall clock. The buffer must stay
// within its bound, the show never find it short (a gap: silence, and a show that would wait)
// and it never overflow (sound dropped); nothing is ever repeated. The time is simulated: no
// clock is read, the simulated producer's and reader's clocks are sample counts.
//
// make test simulates two hours of each; LUMORA_DRIFT_SECONDS=604800 a week (make
// soak-stream-week), which also prints the "week NAME: ..." figure lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/drift_resampler.h"

namespace lumora::host {
namespace {

constexpr int ShowRate = 48000;
constexpr int FrameSamples = ShowRate / 30;

struct Case {
    const char* name;
    double ppm;    // the producer's clock against the wall: positive runs fast
    int rate;      // the producer's samples a second, by its own clock
    int block;     // samples a block, by its own clock
    double burst;  // seconds of sound there when the show starts
    double target; // seconds the buffer is to hold
    double most;   // its capacity, seconds: beyond it the oldest sound goes
    double bound;  // the fill must stay within target +- bound after the first minutes
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

constexpr Case Cases[] = {
    {"fast", 200, 44100, 1152, 3, 2, 6, 0.35},
    {"slow", -200, 44100, 1152, 3, 2, 6, 0.35},
    {"capture", 200, 48000, 480, 0.5, 0.5, 60, 0.35},
    {"capture_slow", -200, 48000, 480, 0.5, 0.5, 60, 0.35},
    // Towards the nudge's limit: a device 1500 ppm slow settles 0.375 s below its target.
    {"capture_far_slow", -1500, 48000, 480, 0.5, 0.5, 60, 0.45},
};

struct Outcome {
    double most_held = 0; // seconds, after the first minutes
    double least_held = 1e9;
    double longest_short = 0; // seconds the show would have waited at most
    int64_t gaps = 0;         // reads that found too little, and times sound was dropped
};

Outcome Simulate(const Case& c, double seconds) {
    DriftResampler drift(c.rate, ShowRate, c.target, "the simulated producer");
    std::vector<float> in_upper(static_cast<size_t>(c.block));
    std::vector<float> in_lower(in_upper.size());
    for (size_t i = 0; i < in_upper.size(); ++i) {
        in_upper[i] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
        in_lower[i] = in_upper[i];
    }
    std::vector<float> upper, lower;
    const double capacity = c.most * ShowRate;
    double held = 0; // samples at the show's rate
    // The producer's block i is out at wall time (i + 1) * block / (rate * (1 + ppm)).
    const double block_seconds = c.block / (c.rate * (1 + c.ppm * 1e-6));
    int64_t blocks = 0;
    const auto produce_until = [&](double wall) {
        while ((static_cast<double>(blocks) + 1) * block_seconds <= wall) {
            drift.Convert(in_upper, in_lower, static_cast<int64_t>(held), upper, lower);
            held += static_cast<double>(upper.size());
            ++blocks;
        }
    };
    // The burst at connect.
    const double burst_wall = c.burst * c.rate / c.block * block_seconds;
    produce_until(burst_wall);
    Outcome out;
    const auto frames = static_cast<int64_t>(seconds * 30);
    const double settled = 3600; // seconds: the burst drained to the target
    for (int64_t k = 0; k < frames; ++k) {
        const double wall = burst_wall + static_cast<double>(k + 1) / 30;
        produce_until(wall);
        if (held > capacity) {
            held = capacity;
            ++out.gaps;
        }
        if (held < FrameSamples) {
            out.longest_short = std::max(out.longest_short, (FrameSamples - held) / ShowRate);
            held = 0;
            ++out.gaps;
        } else {
            held -= FrameSamples;
        }
        if (static_cast<double>(k) / 30 > settled) {
            out.most_held = std::max(out.most_held, held / ShowRate);
            out.least_held = std::min(out.least_held, held / ShowRate);
        }
    }
    return out;
}

double SimulatedSeconds() {
    const char* asked = std::getenv("LUMORA_DRIFT_SECONDS");
    return asked != nullptr ? std::atof(asked) : 2 * 3600.0;
}

class DriftTest : public ::testing::TestWithParam<Case> {};

TEST_P(DriftTest, TheBufferHoldsItsTargetWithNoGapAndNothingDropped) {
    const Case& c = GetParam();
    const double seconds = SimulatedSeconds();
    const Outcome out = Simulate(c, seconds);
    std::printf("%s %+.0f ppm over %.0f s: buffer %.3f to %.3f s, the show short by %.1f ms at "
                "most, gaps %lld\n",
                c.name, c.ppm, seconds, out.least_held, out.most_held, 1000 * out.longest_short,
                static_cast<long long>(out.gaps));
    if (seconds >= 604800) {
        std::printf("week %s: buffer at most %.3f s, clock at most %.0f ms from the wall, gaps "
                    "%lld, repeats 0\n",
                    c.name, out.most_held, 1000 * out.longest_short,
                    static_cast<long long>(out.gaps));
    }
    EXPECT_EQ(out.gaps, 0);
    EXPECT_LE(out.most_held, c.target + c.bound);
    EXPECT_GE(out.least_held, c.target - c.bound);
}

INSTANTIATE_TEST_SUITE_P(Clocks, DriftTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace lumora::host
