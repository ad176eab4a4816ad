// Time of one DrawFrame per segment of the show, beside the floor: the same cross marks written
// with colours already computed; and the whole cycling loop on the x87 path against the portable
// path. Run: build/default/bench/lumora_bench [--portable-module=build/portable/lumora.so]
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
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

std::string portable_module; // --portable-module=PATH

#if defined(LUMORA_X87_MODULE_PATH)
// A module built on another exact path, loaded as a host loads it (its show is its own).
const PluginDescriptor* LoadModule(const std::string& path, std::string& error) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = dlerror();
        return nullptr;
    }
    void* query = dlsym(handle, LUMORA_QUERY_MODULE_SYMBOL);
    if (query == nullptr) {
        error = path + " has no " LUMORA_QUERY_MODULE_SYMBOL;
        return nullptr;
    }
    return reinterpret_cast<LumoraQueryModuleFn>(query)();
}

// The whole cycling loop on the x87 path (this build's module), on the portable path (the module
// of a build configured with LUMORA_EXACT=portable) and the floor, interleaved in one process so
// that all three see the same machine; the order of the two paths alternates. Both modules are
// built by the same compiler with the same flags and loaded the same way. Counters: the ratios of
// their times; the run fails if the two paths draw different frames.
void ExactPathsOverFloor(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::string error;
    const PluginDescriptor* x87 = LoadModule(LUMORA_X87_MODULE_PATH, error);
    const PluginDescriptor* portable =
        x87 == nullptr || portable_module.empty() ? nullptr : LoadModule(portable_module, error);
    if (portable == nullptr) {
        state.SkipWithError(portable_module.empty() ? "no --portable-module=PATH" : error.c_str());
        return;
    }
    const auto width = static_cast<int32_t>(state.range(0));
    const auto height = static_cast<int32_t>(state.range(1));
    Screen x87_screen(width, height), portable_screen(width, height), floor_screen(width, height);
    const ColumnColours colours{{0x00FFFF50, 0x00FFFF00}, {0x0050FF50, 0x0000FF00}};
    const auto loop = [](const PluginDescriptor* plugin, Screen& screen) {
        const Frame f = screen.AsFrame();
        const auto start = Clock::now();
        for (int n = 0; n < 900; ++n) {
            plugin->DrawFrame(f.Pixels, f.Width, f.Height, f.Pitch, f.Record);
        }
        benchmark::ClobberMemory();
        return Clock::now() - start;
    };
    x87->ResetShow();
    portable->ResetShow();
    Clock::duration x87_time{}, portable_time{}, floor_time{};
    bool x87_first = true;
    for (auto _ : state) {
        if (x87_first) {
            x87_time += loop(x87, x87_screen);
            portable_time += loop(portable, portable_screen);
        } else {
            portable_time += loop(portable, portable_screen);
            x87_time += loop(x87, x87_screen);
        }
        x87_first = !x87_first;
        const Frame f = floor_screen.AsFrame();
        const auto start = Clock::now();
        for (int n = 0; n < 900; ++n) {
            WalkColumns(f, [&colours](int64_t) { return colours; });
            benchmark::ClobberMemory();
        }
        floor_time += Clock::now() - start;
    }
    if (x87_screen.Pixels != portable_screen.Pixels) {
        state.SkipWithError("the x87 and the portable path drew different frames");
        return;
    }
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    state.counters["portable_over_x87"] = seconds(portable_time) / seconds(x87_time);
    state.counters["portable_over_floor"] = seconds(portable_time) / seconds(floor_time);
    state.counters["x87_over_floor"] = seconds(x87_time) / seconds(floor_time);
}
#endif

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
#if defined(LUMORA_X87_MODULE_PATH)
BENCHMARK(ExactPathsOverFloor)
    ->ArgNames({"width", "height"})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
#endif

} // namespace
} // namespace lumora

int main(int argc, char** argv) {
    constexpr const char* Flag = "--portable-module=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], Flag, std::strlen(Flag)) == 0) {
            lumora::portable_module = argv[i] + std::strlen(Flag);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
