// lumora render: check everything that can be checked, then draw and write.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "atomic_output.h"
#include "audio_source.h"
#include "commands.h"
#include "contact_sheet.h"
#include "demo_signal.h"
#include "ffmpeg_sink.h"
#include "host_error.h"
#include "module_loader.h"
#include "png_sequence_sink.h"
#include "progress_bar.h"
#include "render_pipeline.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// The first frame whose time is at or after t.
int64_t FrameAt(double t, const FrameRate& fps) {
    return static_cast<int64_t>(std::ceil(t * fps.Value() - 1e-9));
}

RenderPlan PlanRender(const RenderCommand& c, const AudioSource& audio) {
    RenderPlan plan;
    plan.width = c.width;
    plan.height = c.height;
    plan.scale = c.scale;
    if (int64_t{c.width} * c.scale > 16384 || int64_t{c.height} * c.scale > 16384) {
        throw HostError("--size with --scale " + std::to_string(c.scale) +
                        " makes a picture over 16384 pixels a side");
    }
    plan.fps = c.fps;
    plan.sample_rate = audio.SampleRate();
    plan.trail = c.trail;
    plan.mapping = c.mapping;
    const double length = static_cast<double>(audio.Length()) / audio.SampleRate();
    if (c.start >= length) {
        char text[128];
        std::snprintf(text, sizeof text, "--start %.3f is at or past the end of the audio (%.3f s)",
                      c.start, length);
        throw HostError(text);
    }
    const double duration = std::min(c.duration.value_or(length), length - c.start);
    plan.frames = std::max<int64_t>(FrameAt(duration, c.fps), 1);
    plan.first_sample = std::llround(c.start * audio.SampleRate());
    const double render_seconds = static_cast<double>(plan.frames) / c.fps.Value();
    std::vector<double> toggles = c.toggle_at;
    if (c.toggle_every) {
        for (double t = *c.toggle_every; t < render_seconds; t += *c.toggle_every) {
            toggles.push_back(t);
        }
    }
    for (double t : toggles) {
        const int64_t k = FrameAt(t, c.fps);
        if (k < plan.frames) {
            plan.toggle_before.push_back(k);
        }
    }
    std::sort(plan.toggle_before.begin(), plan.toggle_before.end());
    return plan;
}

std::string SheetTitle(const PluginDescriptor& plugin, const RenderPlan& plan) {
    char text[160];
    std::snprintf(text, sizeof text, "%s  %dX%d  %.5g FPS",
                  plugin.DisplayName != nullptr ? plugin.DisplayName : "", plan.width, plan.height,
                  plan.fps.Value());
    return text;
}

} // namespace

int RunRender(const RenderCommand& c) {
    OutputFormat format = OutputFormat::Null;
    if (c.format) {
        format = *c.format;
        if (format == OutputFormat::PngSequence && !c.output.empty() && !HasFramePattern(c.output)) {
            throw HostError("output " + c.output + ": a PNG sequence needs a frame number, like "
                                                   "frames/%05d.png");
        }
    } else if (!c.output.empty()) {
        format = FormatFromPath(c.output);
    } else {
        throw HostError("no output: give -o FILE (or -f null to draw without writing)");
    }
    if (format != OutputFormat::Null && c.output.empty()) {
        throw HostError("no output: give -o FILE");
    }
    if (!c.sheet.empty()) {
        if (fs::path(c.sheet).extension() != ".png") {
            throw HostError("--sheet " + c.sheet + ": the contact sheet is a .png file");
        }
        if (format != OutputFormat::Null && fs::path(c.sheet) == fs::path(c.output)) {
            throw HostError("--sheet and -o name the same file");
        }
    }

    const PluginModule module(c.plugin.empty() ? DefaultPluginPath() : fs::path(c.plugin));
    const bool toggles = c.toggle_every || !c.toggle_at.empty();
    module.RequireEntryPoints(toggles);

    std::unique_ptr<AudioSource> audio = c.audio.empty() ? MakeDemoSignal() : OpenAudioFile(c.audio);
    const RenderPlan plan = PlanRender(c, *audio);
    if (IsVideo(format)) {
        CheckEncoderSize(format, plan.OutputWidth(), plan.OutputHeight());
    }

    // Claim every name before drawing anything, so a refusal costs nothing.
    std::optional<AtomicOutput> video;
    std::optional<AtomicOutput> sheet_file;
    if (!c.sheet.empty()) {
        sheet_file.emplace(c.sheet, c.force);
    }
    std::unique_ptr<FrameSink> sink;
    std::unique_ptr<TempFile> sound_track;
    if (IsVideo(format)) {
        const fs::path ffmpeg = FindFfmpeg();
        video.emplace(c.output, c.force);
        EncoderSettings settings;
        settings.format = format;
        settings.width = plan.OutputWidth();
        settings.height = plan.OutputHeight();
        settings.fps = plan.fps;
        settings.crf = c.crf;
        settings.preset = c.preset;
        settings.output = video->TempPath();
        settings.duration = static_cast<double>(plan.frames) / plan.fps.Value();
        if (format != OutputFormat::Gif) {
            if (!audio->File().empty()) {
                settings.audio = audio->File();
                settings.audio_start = c.start;
            } else {
                sound_track = std::make_unique<TempFile>(".wav");
                const auto samples = static_cast<int64_t>(
                    std::ceil(settings.duration * plan.sample_rate));
                WriteWav(*audio, plan.first_sample, samples, sound_track->Path());
                settings.audio = sound_track->Path();
            }
        }
        sink = std::make_unique<FfmpegSink>(ffmpeg, settings);
    } else if (format == OutputFormat::PngSequence) {
        sink = std::make_unique<PngSequenceSink>(c.output, plan.OutputWidth(), plan.OutputHeight(),
                                                 plan.frames, c.force);
    } else {
        sink = std::make_unique<NullSink>();
    }

    std::unique_ptr<ContactSheet> sheet;
    if (sheet_file) {
        sheet = std::make_unique<ContactSheet>(plan.width, plan.height,
                                               SheetTitle(module.Descriptor(), plan));
    }
    ProgressBar progress(plan.frames, StderrIsTerminal());
    const auto started = std::chrono::steady_clock::now();
    RunRender(module.Descriptor(), *audio, plan, *sink, sheet.get(), &progress);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    sink.reset();

    if (video) {
        video->Commit();
    }
    if (sheet) {
        sheet->Write(sheet_file->TempPath());
        sheet_file->Commit();
    }
    const long long frames = plan.frames;
    if (format == OutputFormat::Null) {
        std::printf("drew %lld frames in %.2f s (%.0f fps)\n", frames, seconds,
                    static_cast<double>(frames) / seconds);
    } else {
        std::printf("%s (%lld frames, %dx%d)\n", c.output.c_str(), frames, plan.OutputWidth(),
                    plan.OutputHeight());
    }
    if (sheet) {
        std::printf("%s\n", c.sheet.c_str());
    }
    return 0;
}

} // namespace lumora::host
