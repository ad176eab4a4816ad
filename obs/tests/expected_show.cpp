#include "expected_show.h"

#include "frame/frame_buffer.h"
#include "frame/sample_mapping.h"
#include "frame/trail.h"

#include <algorithm>
#include <cstdio>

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
    const FrameSamples silence = SilentFrameSamples();
    const bool silent = samples.upper == silence.upper && samples.lower == silence.lower;
    // Undrawn pixels hold EmptyPixel, which the module never writes: a mark drawn black stays
    // apart from the background.
    const int32_t pitch = host::BufferPitch(width_);
    std::vector<LumoraPixel> buffer(static_cast<size_t>(pitch) * height_);
    const auto differing = [&] {
        int count = 0;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const LumoraPixel drawn = buffer[static_cast<size_t>(y) * pitch + x];
                const uint32_t pixel = got.At(x, y);
                count += drawn == host::EmptyPixel ? !Undrawn(pixel, background)
                                                   : pixel != (0xFF000000u | drawn);
            }
        }
        return count;
    };
    // The first frame from first on that equals got when drawn from record (0 when none).
    const int loop = host::ProgrammeTimeline::LoopLength(host::Programme::Cycling);
    const auto first_match = [&](const FrameSamples& record, int first, int last,
                                 bool keep_closest) {
        host::FrameStep step(module_.Descriptor(), host::SampleMapping::Offset);
        step.Start();
        for (int frame = 1; frame <= last; ++frame) {
            std::fill(buffer.begin(), buffer.end(), host::EmptyPixel);
            step.Draw(record.upper, record.lower, buffer.data(), width_, height_);
            if (frame < first) {
                continue;
            }
            const int count = differing();
            if (count == 0) {
                return frame;
            }
            if (keep_closest && (closest_frame_ == 0 || count < closest_differing_)) {
                closest_frame_ = frame;
                closest_differing_ = count;
            }
        }
        return 0;
    };
    // A frame that the module draws the same from silence does not show the record: the search
    // goes on past it (a few times at most).
    int first = 1;
    for (int attempt = 0; attempt < 4 && first <= loop; ++attempt) {
        const int frame = first_match(samples, first, loop, attempt == 0);
        if (frame == 0 || silent || first_match(silence, frame, frame, false) == 0) {
            return frame;
        }
        first = frame + 1;
    }
    return 0;
}

} // namespace lumora::obs_test
