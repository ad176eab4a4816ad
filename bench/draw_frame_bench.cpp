// Time of one DrawFrame per segment of the show, beside the floor: the same cross marks written
// with colours already computed. Run: build/default/bench/lumora_bench
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "column_walk.h"
#include "lumora/plugin.h"
#include "show_state.h"

namespace lumora {
namespace {

struct Screen {
    Screen(int32_t width, int32_t height)
        : Width(width), Height(height), Pixels(static_cast<size_t>(width + 2) * height) {
        std::mt19937 generator(1);
        for (auto& trace : Record.Samples) {
            for (uint8_t& sample : trace) {
                sample = static_cast<uint8_t>(generator() % 200);
            }
        }
    }
    Frame AsFrame() { return {Pixels.data(), Width, Height, Width + 2, &Record}; }

    int32_t Width;
    int32_t Height;
    std::vector<LumoraPixel> Pixels;
    HostSampleRecord Record{};
};

enum Segment { GradientFirst, GradientLater, FixedColour, HueCycle, Pulse, Palette };

// The frame number before the one to time, in the programme that draws the segment.
struct SegmentFrame {
    ShowMode show_mode;
    int32_t previous_frame;
};

constexpr SegmentFrame SegmentFrames[] = {
    {ShowMode::Cycling, 0},   // frame 1: ResetGradient, then the first call at this width
    {ShowMode::Cycling, 1},   // frame 2: the stretched gradient
    {ShowMode::Cycling, 250}, // first fixed-colour segment
    {ShowMode::Cycling, 350}, // hue cycle
    {ShowMode::Cycling, 750}, // pulse
    {ShowMode::Palette, 50},  // palette programme, first layout
};

void DrawSegment(benchmark::State& state) {
    const PluginDescriptor* plugin = QueryModule();
    Screen screen(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    const Frame f = screen.AsFrame();
    const SegmentFrame segment = SegmentFrames[state.range(0)];
    plugin->ResetShow();
    TheShow.ShowMode = segment.show_mode;
    TheShow.FrameCounter = segment.previous_frame;
    plugin->DrawFrame(f.Pixels, f.Width, f.Height, f.Pitch, f.Record); // the gradient's Scale
    for (auto _ : state) {
        TheShow.FrameCounter = segment.previous_frame;
        plugin->DrawFrame(f.Pixels, f.Width, f.Height, f.Pitch, f.Record);
        benchmark::ClobberMemory();
    }
}

// 900 frames: the whole cycling loop, blank frames included. Time per frame.
void DrawCyclingLoop(benchmark::State& state) {
    const PluginDescriptor* plugin = QueryModule();
    Screen screen(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    const Frame f = screen.AsFrame();
    plugin->ResetShow();
    for (auto _ : state) {
        for (int n = 0; n < 900; ++n) {
            plugin->DrawFrame(f.Pixels, f.Width, f.Height, f.Pitch, f.Record);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 900);
}

// The floor: the same marks, colours computed once.
void WriteMarksOnly(benchmark::State& state) {
    Screen screen(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    const Frame f = screen.AsFrame();
    const ColumnColours colours{{0x00FFFF50, 0x00FFFF00}, {0x0050FF50, 0x0000FF00}};
    for (auto _ : state) {
        WalkColumns(f, [&colours](int64_t) { return colours; });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// The whole cycling loop against the floor, interleaved so that both see the same machine: the
// counter "ratio" is the loop's time over 900 frames of the floor.
void CyclingLoopOverFloor(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const PluginDescriptor* plugin = QueryModule();
    Screen screen(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
    const Frame f = screen.AsFrame();
    const ColumnColours colours{{0x00FFFF50, 0x00FFFF00}, {0x0050FF50, 0x0000FF00}};
    plugin->ResetShow();
    Clock::duration show{};
    Clock::duration floor{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int n = 0; n < 900; ++n) {
            plugin->DrawFrame(f.Pixels, f.Width, f.Height, f.Pitch, f.Record);
        }
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        for (int n = 0; n < 900; ++n) {
            WalkColumns(f, [&colours](int64_t) { return colours; });
            benchmark::ClobberMemory();
        }
        show += middle - start;
        floor += Clock::now() - middle;
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(show) / std::chrono::duration<double>(floor);
}

void Sizes(benchmark::internal::Benchmark* b, bool with_segment) {
    for (const auto& size : {std::pair{640, 480}, std::pair{1920, 1080}}) {
        if (with_segment) {
            for (int segment = GradientFirst; segment <= Palette; ++segment) {
                b->Args({segment, size.first, size.second});
            }
        } else {
            b->Args({size.first, size.second});
        }
    }
}

BENCHMARK(DrawSegment)
    ->ArgNames({"segment", "width", "height"})
    ->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, true); });
BENCHMARK(WriteMarksOnly)->ArgNames({"width", "height"})->Apply([](auto* b) { Sizes(b, false); });
BENCHMARK(DrawCyclingLoop)->ArgNames({"width", "height"})->Apply([](auto* b) { Sizes(b, false); });
BENCHMARK(CyclingLoopOverFloor)
    ->ArgNames({"width", "height"})
    ->Apply([](auto* b) { Sizes(b, false); }) -> Unit(benchmark::kMillisecond);

} // namespace
} // namespace lumora

BENCHMARK_MAIN();
