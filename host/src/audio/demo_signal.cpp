#include "audio/demo_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumora::host {

namespace {

constexpr double Beat = 0.5;        // 120 beats a minute
constexpr double Cycle = 16 * Beat; // the arrangement repeats every eight seconds
constexpr double TwoPi = 2.0 * std::numbers::pi;

constexpr double Semitone = 1.0594630943592953; // 2^(1/12)

// base raised by steps semitones, by products alone: the page's copy (web/src/demo-signal.js)
// then gives the same bits, where its pow and the C library's differ in the last place.
double Semitones(double base, int steps) {
    double ratio = 1.0;
    for (int k = 0; k < steps; ++k) {
        ratio *= Semitone;
    }
    return base * ratio;
}

// A repeatable noise value in -1..1 for sample i.
double Noise(int64_t i) {
    auto x = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ULL;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 32;
    return static_cast<double>(x & 0xFFFFFF) / double{0x7FFFFF} - 1.0;
}

bool Within(double t, double from, double to) {
    return t >= from && t < to;
}

} // namespace

void DemoSample(int64_t i, float& upper, float& lower) {
    const double t = static_cast<double>(i) / DemoSampleRate;
    const double c = std::fmod(t, Cycle);         // place in the arrangement
    const auto beat = static_cast<int>(c / Beat); // 0..15
    const double b = c - beat * Beat;             // time since the beat

    // First channel: a lead voice one note a beat, with a little vibrato, and a kick each beat.
    static constexpr int Melody[16] = {0, 4, 7, 12, 7, 4, 9, 7, 0, 5, 9, 12, 14, 12, 7, 4};
    const double note = Semitones(220.0, Melody[beat]);
    const double vibrato = 1.0 + 0.004 * std::sin(TwoPi * 5.5 * t);
    const double lead =
        (std::sin(TwoPi * note * vibrato * t) + 0.3 * std::sin(TwoPi * 2 * note * t)) * 0.45 *
        std::exp(-3.0 * b);
    const double kick_pitch = 50.0 + 90.0 * std::exp(-30.0 * b);
    const double kick = 0.6 * std::sin(TwoPi * kick_pitch * b) * std::exp(-9.0 * b);

    // Second channel: a bass line that changes every two beats, and hats on the off-beats.
    static constexpr int Bass[8] = {0, 0, 5, 3, 0, 7, 5, 3};
    const double root = Semitones(55.0, Bass[beat / 2]);
    double bass = 0.0;
    for (int h = 1; h <= 4; ++h) {
        bass += std::sin(TwoPi * h * root * t) / h;
    }
    bass *= 0.35;
    const double off = std::fmod(c + Beat / 2, Beat);
    const double hats = 0.35 * Noise(i) * std::exp(-40.0 * off);

    double left = lead + kick;
    double right = bass + hats;

    // Rests: the upper trace flattens for two beats, the lower for one, then both together.
    if (Within(c, 3.0, 4.0)) {
        left = 0.0;
    }
    if (Within(c, 4.5, 5.0)) {
        right = 0.0;
    }
    if (Within(c, 5.5, 6.0)) {
        left = right = 0.0;
    }
    // Stabs: loud square chords that make both traces jump at once.
    if (Within(c, 7.0, 7.25) || Within(c, 7.5, 7.625)) {
        const double square = std::sin(TwoPi * 110.0 * t) >= 0.0 ? 1.0 : -1.0;
        const double fifth = std::sin(TwoPi * 165.0 * t) >= 0.0 ? 1.0 : -1.0;
        left = 0.55 * square + 0.4 * fifth;
        right = 0.55 * fifth - 0.4 * square;
    }
    // Keep the peaks rounded off below full scale.
    upper = static_cast<float>(std::tanh(1.2 * left) * 0.95);
    lower = static_cast<float>(std::tanh(1.2 * right) * 0.95);
}

namespace {

class DemoSignal final : public AudioSource {
  public:
    int SampleRate() const override { return DemoSampleRate; }
    int64_t Length() const override { return static_cast<int64_t>(DemoSeconds * DemoSampleRate); }
    void Read(int64_t first, std::span<float> upper, std::span<float> lower) override {
        const int64_t length = Length();
        for (size_t k = 0; k < upper.size(); ++k) {
            const int64_t i = first + static_cast<int64_t>(k);
            if (i < 0 || i >= length) {
                upper[k] = lower[k] = 0.0F;
            } else {
                DemoSample(i, upper[k], lower[k]);
            }
        }
    }
};

} // namespace

std::unique_ptr<AudioSource> MakeDemoSignal() {
    return std::make_unique<DemoSignal>();
}

} // namespace lumora::host
