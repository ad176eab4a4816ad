// What the decoding suites compare of two sources of the same sound: the pictures the module
// draws from each, and the sample bytes of each frame's record.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/audio_source.h"
#include "frame/sample_mapping.h"
#include "lumora/plugin.h"
#include "output/frame_sink.h"
#include "render/render_pipeline.h"

namespace lumora::host::test {

using Pictures = std::vector<std::vector<LumoraPixel>>;

// Keeps every picture it is given.
class PictureRecorder final : public FrameSink {
  public:
    void Write(int64_t, const PictureView& picture, const PictureChanges*) override {
        std::vector<LumoraPixel> pixels;
        for (int32_t y = 0; y < picture.height; ++y) {
            pixels.insert(pixels.end(), picture.Row(y), picture.Row(y) + picture.width);
        }
        pictures.push_back(std::move(pixels));
    }
    void Finish() override {}

    Pictures pictures;
};

// The first `frames` frames of the sound at `fps`, drawn by the plug-in at width x height with
// the trail cleared each frame.
inline Pictures DrawFrames(const PluginDescriptor& plugin, AudioSource& audio, int32_t width,
                           int32_t height, int fps, int64_t frames) {
    RenderPlan plan;
    plan.width = width;
    plan.height = height;
    plan.fps = FrameRate{fps, 1};
    plan.frames = frames;
    plan.sample_rate = audio.SampleRate();
    plan.trail = Trail::Clear;
    PictureRecorder recorder;
    RenderFrames(plugin, audio, plan, recorder, nullptr, nullptr);
    return recorder.pictures;
}

// The sample bytes of frame k's record at `fps`, both channels, read `ahead` samples early.
inline std::vector<int> FrameBytes(AudioSource& audio, int64_t k, int fps, int ahead = 0) {
    std::vector<float> upper(RecordSamples), lower(RecordSamples);
    audio.Read(k * audio.SampleRate() / fps - ahead, upper, lower);
    std::vector<int> bytes;
    for (const auto* channel : {&upper, &lower}) {
        for (const float s : *channel) {
            bytes.push_back(SampleByte(s, SampleMapping::Offset));
        }
    }
    return bytes;
}

} // namespace lumora::host::test
