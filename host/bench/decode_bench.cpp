// Decoding a whole sound file the way a 60 fps render reads it: 512 samples of both traced
// channels at each frame's time, in order. One benchmark per file named on the command line.
// Decoding runs on the source's own thread: the CPU time is the whole process's.
// Run: build/default/host/bench/lumora_decode_bench FILE...   (bench/decode_vs_render.sh)
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio/audio_file.h"
#include "frame/sample_mapping.h"

namespace lumora::host {
namespace {

void DecodeAsRendered(benchmark::State& state, const std::filesystem::path& path) {
    std::vector<float> upper(RecordSamples), lower(RecordSamples);
    double seconds = 0;
    for (auto _ : state) {
        const std::unique_ptr<AudioSource> audio = OpenAudioFile(path);
        const int64_t rate = audio->SampleRate();
        const int64_t frames = audio->Length() * 60 / rate;
        for (int64_t k = 0; k < frames; ++k) {
            audio->Read(k * rate / 60, upper, lower);
        }
        benchmark::DoNotOptimize(upper.data());
        seconds = static_cast<double>(audio->Length()) / static_cast<double>(rate);
    }
    state.counters["audio_s"] = seconds;
    state.counters["x_realtime"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace
} // namespace lumora::host

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumora_decode_bench [benchmark options] FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        benchmark::RegisterBenchmark(
            ("decode/" + path.filename().string()).c_str(),
            [path](benchmark::State& state) { lumora::host::DecodeAsRendered(state, path); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0)
            ->MeasureProcessCPUTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
