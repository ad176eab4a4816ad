// Sparse clearing against whole frames: the same render taken both ways, with the real module,
// must give the same yuv420p pictures and the same PNG files, frame for frame, on the demo
// signal and on a generated song, enlarged or not, across frames that draw nothing. (The
// cycling programme only: the palette programme's colours are random from each ResetShow on, so
// two renders of it differ whatever the host does.)
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/audio_file.h"
#include "audio/demo_signal.h"
#include "fixtures.h"
#include "module/module_loader.h"
#include "output/png_sequence_sink.h"
#include "output/yuv420.h"
#include "render/render_pipeline.h"
#include "wav_file.h"

namespace lumora::host {
namespace {

namespace fs = std::filesystem;

// A few seconds of a song: a chord that swells and stops, a kick, hats of noise, a rest.
fs::path WriteSong(const fs::path& path) {
    constexpr int Rate = 44100;
    constexpr int Frames = Rate * 4;
    std::vector<float> samples(static_cast<size_t>(Frames) * 2);
    uint32_t noise = 12345;
    for (int i = 0; i < Frames; ++i) {
        const double t = static_cast<double>(i) / Rate;
        const double beat = std::fmod(t, 0.5);
        const double rest = std::fmod(t, 2.0) > 1.6 ? 0.0 : 1.0;
        const double chord = (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277.2 * t) +
                              std::sin(2 * M_PI * 329.6 * t)) *
                             0.25 * std::min(1.0, t) * rest;
        const double kick =
            std::sin(2 * M_PI * (50 + 120 * std::exp(-30 * beat)) * beat) * std::exp(-8 * beat);
        noise = noise * 1664525U + 1013904223U;
        const double hat = (static_cast<double>(noise >> 8) / (1 << 24) * 2 - 1) *
                           std::exp(-60 * std::fmod(t + 0.25, 0.5));
        samples[static_cast<size_t>(2 * i)] = static_cast<float>(chord + 0.6 * kick);
        samples[static_cast<size_t>(2 * i + 1)] = static_cast<float>(0.5 * chord + 0.4 * hat);
    }
    test::WriteWavFile(path, Rate, 2, test::WavSamples::S16, samples);
    return path;
}

// Keeps a yuv420p picture up to date from the frames it is given, as the encoder does, and
// checks each one against converting the whole frame.
class YuvRecorder final : public FrameSink {
  public:
    YuvRecorder(int32_t width, int32_t height)
        : width_(width), y_(static_cast<size_t>(width) * height), u_(y_.size() / 4),
          v_(y_.size() / 4), whole_(y_.size() * 3 / 2) {}

    void Write(int64_t index, const PictureView& picture, const PictureChanges* changes) override {
        changed_frames_ += changes != nullptr;
        converter_.Convert(picture, changes, Planes(y_.data(), u_.data(), v_.data()));
        blocks_ += converter_.LastBlocks();
        std::vector<uint8_t> frame(y_);
        frame.insert(frame.end(), u_.begin(), u_.end());
        frame.insert(frame.end(), v_.begin(), v_.end());
        Yuv420Converter whole;
        whole.Convert(
            picture, nullptr,
            Planes(whole_.data(), whole_.data() + y_.size(), whole_.data() + y_.size() * 5 / 4));
        EXPECT_EQ(frame, whole_) << "frame " << index << " differs from its whole conversion";
        frames_.push_back(std::move(frame));
    }
    void Finish() override {}
    bool UsesChanges() const override { return true; }

    const std::vector<std::vector<uint8_t>>& Frames() const { return frames_; }
    int64_t ChangedFrames() const { return changed_frames_; }
    size_t Blocks() const { return blocks_; }

  private:
    Yuv420Planes Planes(uint8_t* y, uint8_t* u, uint8_t* v) const {
        return {y, u, v, width_, width_ / 2, width_ / 2};
    }

    int32_t width_;
    std::vector<uint8_t> y_, u_, v_, whole_;
    Yuv420Converter converter_;
    std::vector<std::vector<uint8_t>> frames_;
    int64_t changed_frames_ = 0;
    size_t blocks_ = 0;
};

// Hands each frame to both sinks.
class TeeSink final : public FrameSink {
  public:
    TeeSink(FrameSink& a, FrameSink& b) : a_(a), b_(b) {}
    void Write(int64_t index, const PictureView& picture, const PictureChanges* changes) override {
        a_.Write(index, picture, changes);
        b_.Write(index, picture, changes);
    }
    void Finish() override {
        a_.Finish();
        b_.Finish();
    }
    bool UsesChanges() const override { return a_.UsesChanges() || b_.UsesChanges(); }

  private:
    FrameSink& a_;
    FrameSink& b_;
};

struct Case {
    const char* name;
    bool song;
    int32_t width;
    int32_t height;
    int32_t scale;
    int64_t frames;
};

class SparseFramesTest : public test::FolderTest {
  protected:
    SparseFramesTest() : FolderTest("sparse") {}

    // Renders the case one way; the PNG files land in dir_/<way>/.
    std::unique_ptr<YuvRecorder> Render(const Case& c, bool sparse) {
        PluginModule module(LUMORA_MODULE);
        std::unique_ptr<AudioSource> audio =
            c.song ? OpenAudioFile(WriteSong(dir_ / "song.wav")) : MakeDemoSignal();
        RenderPlan plan;
        plan.width = c.width;
        plan.height = c.height;
        plan.scale = c.scale;
        plan.fps = FrameRate{60, 1};
        plan.frames = c.frames;
        plan.sample_rate = audio->SampleRate();
        plan.trail = Trail::Clear;
        plan.sparse = sparse;
        auto yuv = std::make_unique<YuvRecorder>(plan.OutputWidth(), plan.OutputHeight());
        const fs::path pngs = dir_ / (sparse ? "sparse" : "whole");
        PngSequenceSink png((pngs / "%04d.png").string(), plan.frames, false);
        TeeSink both(*yuv, png);
        RenderFrames(module.Descriptor(), *audio, plan, both, nullptr, nullptr);
        png.Commit();
        return yuv;
    }
};

TEST_F(SparseFramesTest, EqualsWholeFramesInYuvAndPng) {
    // Frames 200 and 300 of the cycling programme draw nothing; scale 3 puts one pixel across
    // blocks.
    const std::vector<Case> cases = {
        {"demo", false, 320, 240, 1, 310},
        {"song", true, 300, 200, 1, 215},
        {"song enlarged", true, 98, 66, 3, 205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto whole = Render(c, false);
        const auto sparse = Render(c, true);
        EXPECT_EQ(whole->ChangedFrames(), 0);
        EXPECT_EQ(sparse->ChangedFrames(), c.frames - 1);
        // The point of it: far fewer blocks converted.
        EXPECT_LT(sparse->Blocks() * 4, whole->Blocks());
        ASSERT_EQ(sparse->Frames().size(), static_cast<size_t>(c.frames));
        ASSERT_EQ(whole->Frames().size(), static_cast<size_t>(c.frames));
        int differ = 0;
        for (int64_t k = 0; k < c.frames; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "%04lld.png", static_cast<long long>(k + 1));
            const auto i = static_cast<size_t>(k);
            const std::string png = test::ReadFile(dir_ / "sparse" / name);
            ASSERT_FALSE(png.empty()) << name;
            if (sparse->Frames()[i] != whole->Frames()[i] ||
                png != test::ReadFile(dir_ / "whole" / name)) {
                ADD_FAILURE() << "frame " << k << " differs";
                if (++differ > 5) {
                    break;
                }
            }
        }
        fs::remove_all(dir_ / "sparse");
        fs::remove_all(dir_ / "whole");
    }
}

} // namespace
} // namespace lumora::host
