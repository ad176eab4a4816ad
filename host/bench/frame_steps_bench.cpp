// The steps of one frame between the plug-in and the encoder, at 1280x720 with the real module on
// the demo signal: drawing alone, clearing the whole buffer, erasing what a frame drew (found by
// a scan, or placed by its marks), and converting to yuv420p the whole picture or only the
// changed blocks. Per frame. FrameStepAndClear is the step render and play take
// (frame/frame_step.h, frame/trail.h): the samples made into the record, DrawFrame, and the
// trail's erasing of that frame's marks before the next. DrawTrailAndConvertChanges is what a
// render to an encoder does per frame with the clear trail.
// Run: build/default/host/bench/lumora_host_bench
#include <array>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio/demo_signal.h"
#include "frame/drawn_pixels.h"
#include "frame/frame_buffer.h"
#include "frame/frame_marks.h"
#include "frame/frame_step.h"
#include "frame/sample_mapping.h"
#include "frame/trail.h"
#include "module/module_loader.h"
#include "output/yuv420.h"

namespace lumora::host {
namespace {

constexpr int32_t Width = 1280;
constexpr int32_t Height = 720;
constexpr int32_t Pitch = Width + 2;
constexpr int Records = 600; // 10 s at 60 fps, then round again

// The module, the demo's sample records frame by frame, and a buffer.
struct Bench {
    Bench() : module(LUMORA_MODULE), buffer(static_cast<size_t>(Pitch) * Height) {
        const std::unique_ptr<AudioSource> demo = MakeDemoSignal();
        std::array<float, RecordSamples> upper{};
        std::array<float, RecordSamples> lower{};
        records.resize(Records);
        samples.resize(Records);
        for (int k = 0; k < Records; ++k) {
            demo->Read(FrameFirstSample(k, demo->SampleRate(), {60, 1}), upper, lower);
            FillSampleRecord(records[static_cast<size_t>(k)], upper, lower, SampleMapping::Offset);
            samples[static_cast<size_t>(k)] = {upper, lower};
        }
        module.Descriptor().ResetShow();
    }
    // Draws the next record's frame; answers its marks.
    FrameMarks Draw() {
        const HostSampleRecord& record = records[static_cast<size_t>(next++ % Records)];
        module.Descriptor().DrawFrame(buffer.data(), Width, Height, Pitch, &record);
        return {record, Width, Height};
    }
    PictureView View() const { return {buffer.data(), Width, Height, Pitch, 1}; }

    PluginModule module;
    std::vector<LumoraPixel> buffer;
    std::vector<HostSampleRecord> records;
    struct Samples {
        std::array<float, RecordSamples> upper;
        std::array<float, RecordSamples> lower;
    };
    std::vector<Samples> samples;
    int64_t next = 0;
};

struct Yuv {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(static_cast<size_t>(Width) * Height * 3 / 2);
    Yuv420Planes Planes() {
        uint8_t* y = bytes.data();
        return {y, y + Width * Height, y + Width * Height * 5 / 4, Width, Width / 2, Width / 2};
    }
};

void DrawOnly(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        b.Draw(); // the trail "keep": nothing between frames
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawOnly)->Unit(benchmark::kMicrosecond);

void DrawAndClearWhole(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        ApplyTrail(Trail::Clear, b.buffer);
        b.Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawAndClearWhole)->Unit(benchmark::kMicrosecond);

void FrameStepAndClear(benchmark::State& state) {
    Bench b;
    FrameStep step(b.module.Descriptor(), SampleMapping::Offset);
    FrameTrail trail(Trail::Clear);
    step.Start();
    for (auto _ : state) {
        trail.Prepare(b.buffer);
        const Bench::Samples& s = b.samples[static_cast<size_t>(b.next++ % Records)];
        benchmark::DoNotOptimize(step.Draw(s.upper, s.lower, b.buffer.data(), Width, Height));
        const FrameMarks marks{step.Record(), Width, Height};
        trail.Drawn(&marks);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FrameStepAndClear)->Unit(benchmark::kMicrosecond);

void DrawFindAndErase(benchmark::State& state) {
    Bench b;
    std::vector<uint32_t> drawn;
    for (auto _ : state) {
        EraseDrawnPixels(b.buffer, Pitch, drawn);
        drawn.clear();
        b.Draw();
        FindDrawnPixels(b.buffer, Pitch, drawn);
        benchmark::ClobberMemory();
    }
    state.counters["drawn"] = static_cast<double>(drawn.size());
}
BENCHMARK(DrawFindAndErase)->Unit(benchmark::kMicrosecond);

void DrawAndEraseMarks(benchmark::State& state) {
    Bench b;
    FrameMarks marks = b.Draw();
    for (auto _ : state) {
        EraseMarks(marks, b.buffer, 0);
        marks = b.Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawAndEraseMarks)->Unit(benchmark::kMicrosecond);

void DrawAndConvertWhole(benchmark::State& state) {
    Bench b;
    Yuv yuv;
    Yuv420Converter converter;
    for (auto _ : state) {
        ApplyTrail(Trail::Clear, b.buffer);
        b.Draw();
        converter.Convert(b.View(), nullptr, yuv.Planes());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawAndConvertWhole)->Unit(benchmark::kMicrosecond);

void DrawFindEraseAndConvertChanges(benchmark::State& state) {
    Bench b;
    Yuv yuv;
    Yuv420Converter converter;
    std::vector<uint32_t> before;
    std::vector<uint32_t> now;
    converter.Convert(b.View(), nullptr, yuv.Planes());
    size_t blocks = 0;
    for (auto _ : state) {
        EraseDrawnPixels(b.buffer, Pitch, before);
        b.Draw();
        now.clear();
        FindDrawnPixels(b.buffer, Pitch, now);
        const PictureChanges changes{before, now};
        converter.Convert(b.View(), &changes, yuv.Planes());
        blocks += converter.LastBlocks();
        before.swap(now);
        benchmark::ClobberMemory();
    }
    state.counters["blocks"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(DrawFindEraseAndConvertChanges)->Unit(benchmark::kMicrosecond);

// The render's outputs side with the clear trail (render/render_pipeline.cpp), in one buffer.
void DrawTrailAndConvertChanges(benchmark::State& state) {
    Bench b;
    Yuv yuv;
    Yuv420Converter converter;
    FrameTrail trail(Trail::Clear);
    converter.Convert(b.View(), nullptr, yuv.Planes());
    size_t blocks = 0;
    for (auto _ : state) {
        const FrameMarks marks = b.Draw();
        const bool known = trail.FindChanges(b.buffer, Width, &marks);
        const PictureChanges changes{trail.Before(), trail.Now()};
        converter.Convert(b.View(), known ? &changes : nullptr, yuv.Planes());
        blocks += converter.LastBlocks();
        trail.Return(b.buffer, &marks);
        benchmark::ClobberMemory();
    }
    state.counters["blocks"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(DrawTrailAndConvertChanges)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace lumora::host

BENCHMARK_MAIN();
