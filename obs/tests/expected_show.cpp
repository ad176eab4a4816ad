#include "expected_show.h"

#include "frame/frame_buffer.h"
#include "frame/sample_mapping.h"
#include "frame/trail.h"

#include <algorithm>

namespace lumora::obs_test {

FrameSamples SignalRecord(int64_t end) {
    FrameSamples samples;
    for (int64_t index = end - host::RecordSamples; index < end; ++index) {
        samples.upper.push_back(index < 0 ? 0.0F : SignalSample(0, index));
        samples.lower.push_back(index < 0 ? 0.0F : SignalSample(1, index));
    }
    return samples;
}

int64_t SignalEnd(uint64_t start, uint64_t time_ns) {
    if (time_ns <= start) {
        return 0;
    }
    // Sample p is stamped no earlier than start + p / rate: those before time_ns are the p with
    // p / rate < time_ns - start.
    const uint64_t scaled = (time_ns - start) * SignalRate;
    return static_cast<int64_t>((scaled + 999'999'999) / 1'000'000'000);
}

FrameSamples SilentFrameSamples() {
    return {std::vector<float>(host::RecordSamples), std::vector<float>(host::RecordSamples)};
}

ExpectedShow::ExpectedShow(const std::string& lumora_module, int width, int height)
    : module_(lumora_module, host::PluginModule::Copy::Private), width_(width), height_(height) {
    module_.RequireEntryPoints(true);
}

namespace {

bool Undrawn(uint32_t pixel, Background background) {
    return background == Background::Black ? pixel == 0xFF000000u : (pixel >> 24) == 0;
}

} // namespace

int ExpectedShow::DrawnPixels(const Picture& got, Background background) {
    return static_cast<int>(std::count_if(got.pixels.begin(), got.pixels.end(),
                                          [&](uint32_t p) { return !Undrawn(p, background); }));
}

int ExpectedShow::MatchCycling(const Picture& got, const FrameSamples& samples,
                               Background background) {
    // A picture with nothing drawn is no frame of the show (a blank frame proves nothing).
    closest_frame_ = 0;
    closest_differing_ = 0;
    if (got.width != width_ || got.height != height_ || DrawnPixels(got, background) == 0) {
        return 0;
    }
    host::FrameStep step(module_.Descriptor(), host::SampleMapping::Offset);
    step.Start();
    // Undrawn pixels hold EmptyPixel, which the module never writes: a mark drawn black stays
    // apart from the background.
    const int32_t pitch = host::BufferPitch(width_);
    std::vector<LumoraPixel> buffer(static_cast<size_t>(pitch) * height_);
    for (int frame = 1; frame <= host::ProgrammeTimeline::LoopLength(host::Programme::Cycling);
         ++frame) {
        std::fill(buffer.begin(), buffer.end(), host::EmptyPixel);
        step.Draw(samples.upper, samples.lower, buffer.data(), width_, height_);
        int differing = 0;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const LumoraPixel drawn = buffer[static_cast<size_t>(y) * pitch + x];
                const uint32_t pixel = got.At(x, y);
                differing += drawn == host::EmptyPixel ? !Undrawn(pixel, background)
                                                       : pixel != (0xFF000000u | drawn);
            }
        }
        if (differing == 0) {
            return frame;
        }
        if (closest_frame_ == 0 || differing < closest_differing_) {
            closest_frame_ = frame;
            closest_differing_ = differing;
        }
    }
    return 0;
}

} // namespace lumora::obs_test
