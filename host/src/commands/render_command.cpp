// lumora render: load the module, open the audio and claim every output name before the first
// frame, then draw and write.
#include "commands/render_one.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "audio/audio_file.h"
#include "audio/audio_source.h"
#include "audio/demo_signal.h"
#include "base/exit_status.h"
#include "base/host_error.h"
#include "base/unchanged_file.h"
#include "commands/commands.h"
#include "compose/backdrop.h"
#include "compose/composed_sink.h"
#include "encoder/encoder_sink.h"
#include "encoder/video_format.h"
#include "module/module_loader.h"
#include "output/atomic_output.h"
#include "output/png_sequence_sink.h"
#include "render/progress_bar.h"
#include "render/render_pipeline.h"
#include "sheet/contact_sheet.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// The first frame whose time is at or after t.
int64_t FrameAt(double t, const FrameRate& fps) {
    // The 1e-9 absorbs rounding error in the product: 90.0000000001 still gives frame 90, while
    // 90.5 gives 91.
    return static_cast<int64_t>(std::ceil(t * fps.Value() - 1e-9));
}

// Settles the frame count and the toggle frames once, from the options and the audio's real
// length; the encoder settings, the sheet's title and the summary all take their numbers from this
// plan.
RenderPlan PlanRender(const RenderOptions& render, const AudioSource& audio) {
    RenderPlan plan;
    plan.width = render.width;
    plan.height = render.height;
    plan.scale = render.scale;
    plan.fps = render.fps;
    plan.sample_rate = audio.SampleRate();
    plan.trail = render.trail;
    plan.mapping = render.mapping;
    plan.first_sample = StartSample(audio, render.start);
    const double length = static_cast<double>(audio.Length()) / audio.SampleRate();
    // A duration that runs past the audio is cut to what is left after start: 10 s of audio from 8
    // s on, with 5 s asked for, gives 2 s, or 60 frames at 30 fps.
    const double duration = std::min(render.duration.value_or(length), length - render.start);
    plan.frames = std::max<int64_t>(FrameAt(duration, render.fps), 1);
    const double render_seconds = static_cast<double>(plan.frames) / render.fps.Value();
    std::vector<double> toggles = render.toggle_at;
    if (render.toggle_every) {
        // The first repeat falls one interval in, not at 0: every 4 s in a 10 s render adds 4 and
        // 8.
        for (double t = *render.toggle_every; t < render_seconds; t += *render.toggle_every) {
            toggles.push_back(t);
        }
    }
    for (double t : toggles) {
        const int64_t k = FrameAt(t, render.fps);
        // Rounding up can land just past the last frame: with 60 frames at 30 fps, 1.99 s becomes
        // frame 60 and is dropped.
        if (k < plan.frames) {
            plan.toggle_before.push_back(k);
        }
    }
    // The repeated times were appended after the listed ones, so the two must be brought into
    // frame order. Two toggles on one frame both stay.
    std::sort(plan.toggle_before.begin(), plan.toggle_before.end());
    return plan;
}

// A module without a display name leaves the front of the title empty. Five significant digits
// show 30000/1001 as 29.97.
std::string SheetTitle(const PluginDescriptor& plugin, const RenderPlan& plan) {
    char text[160];
    std::snprintf(text, sizeof text, "%s  %dX%d  %.5g FPS",
                  plugin.DisplayName != nullptr ? plugin.DisplayName : "", plan.width, plan.height,
                  plan.fps.Value());
    return text;
}

// The encoder's settings; a sound track that exists only in memory (the demo signal) is written
// to sound_track, and muxed from there like any input.
EncoderSettings VideoSettings(const RenderOptions& render, const RenderPlan& plan,
                              AudioSource& audio, const fs::path& output,
                              std::unique_ptr<TempFile>& sound_track) {
    EncoderSettings settings;
    settings.format = render.format;
    settings.width = plan.OutputWidth();
    settings.height = plan.OutputHeight();
    settings.fps = plan.fps;
    settings.crf = render.crf;
    settings.preset = render.preset;
    settings.output = output;
    settings.name = render.output;
    // Counted from whole frames, not from the duration asked for, so the sound reaches the end of
    // the last frame: 2.01 s at 30 fps is 61 frames, about 2.033 s.
    settings.duration = static_cast<double>(plan.frames) / plan.fps.Value();
    settings.alpha = render.look.Transparent();
    // A GIF carries no sound, so no track is chosen or written for it.
    if (render.format == OutputFormat::Gif) {
        return settings;
    }
    // A real file is handed over whole, with the offset to start at. The WAV below already begins
    // at first_sample, so audio_start is left alone there.
    if (!audio.File().empty()) {
        settings.audio = audio.File();
        settings.audio_start = render.start;
    } else {
        // The caller owns this file, because the encoder needs it after this function has
        // returned.
        sound_track = std::make_unique<TempFile>(".wav");
        const auto samples = static_cast<int64_t>(std::ceil(settings.duration * plan.sample_rate));
        WriteWav(audio, plan.first_sample, samples, sound_track->Path());
        settings.audio = sound_track->Path();
    }
    return settings;
}

// What was written, one line each: the output (or the frames drawn), then the sheet.
std::string Summary(const RenderOptions& render, const RenderPlan& plan, double seconds) {
    // The %lld format needs long long, and int64_t may be a different type.
    const long long frames = plan.frames;
    char text[512];
    if (render.format == OutputFormat::Null) {
        std::snprintf(text, sizeof text, "drew %lld frames in %.2f s (%.0f fps)", frames, seconds,
                      static_cast<double>(frames) / seconds);
    } else {
        std::snprintf(text, sizeof text, "%s (%lld frames, %dx%d)", render.output.c_str(), frames,
                      plan.OutputWidth(), plan.OutputHeight());
    }
    std::string summary = text;
    if (!render.sheet.empty()) {
        summary += "\n" + render.sheet;
    }
    return summary;
}

} // namespace

// Works in three stages: read the inputs, claim the outputs, then draw and commit. A failure while
// drawing, or an input found changed afterwards, throws before the first Commit.
std::string RenderOne(const PluginModule& module, const RenderOptions& render,
                      const ProgressFor& progress_for) {
    const bool toggles = render.toggle_every || !render.toggle_at.empty();
    // Toggle support is asked of the module only when this render toggles.
    module.RequireEntryPoints(toggles);

    std::unique_ptr<AudioSource> audio =
        render.audio.empty() ? MakeDemoSignal() : OpenAudioFile(render.audio);
    RenderPlan plan = PlanRender(render, *audio);
    const UnchangedFile audio_file(audio->File(), "audio file");
    // The background and the text are made before any output is claimed: a picture that cannot
    // be read costs nothing.
    std::optional<Backdrop> backdrop;
    if (render.look.Any()) {
        backdrop =
            MakeBackdrop(render.look, audio->File(), plan.OutputWidth(), plan.OutputHeight());
        // Marks undrawn pixels with a value of their own, so that ComposedSink can tell them from
        // black the plug-in drew.
        plan.empty = EmptyPixel;
    }

    // Claim every name before drawing anything, so a refusal costs nothing.
    std::optional<AtomicOutput> video;
    std::optional<AtomicOutput> sheet_file;
    if (!render.sheet.empty()) {
        sheet_file.emplace(render.sheet, render.force);
    }
    std::unique_ptr<FrameSink> sink;
    // A second, non-owning pointer to the PNG sink: sink may be wrapped in a ComposedSink below,
    // and Commit is still needed on the inner one. It is valid only until sink is reset.
    PngSequenceSink* frames = nullptr;
    std::unique_ptr<TempFile> sound_track;
    if (IsVideo(render.format)) {
        video.emplace(render.output, render.force);
        sink = std::make_unique<EncoderSink>(
            VideoSettings(render, plan, *audio, video->TempPath(), sound_track));
    } else if (render.format == OutputFormat::PngSequence) {
        auto png = std::make_unique<PngSequenceSink>(render.output, plan.frames, render.force);
        frames = png.get();
        sink = std::move(png);
    } else {
        sink = std::make_unique<NullSink>();
    }
    // The null output keeps no pictures, so composing for it would be wasted work.
    if (backdrop && render.format != OutputFormat::Null) {
        sink = std::make_unique<ComposedSink>(std::move(sink), std::move(*backdrop));
    }

    std::unique_ptr<ContactSheet> sheet;
    // The sheet exists exactly when its file was claimed, which is why testing sheet alone is
    // enough at the end. It has the drawing's size, not the enlarged output's.
    if (sheet_file) {
        sheet = std::make_unique<ContactSheet>(plan.width, plan.height,
                                               SheetTitle(module.Descriptor(), plan));
    }
    // Called only once the outputs are claimed, so a batch never reports an input as started when
    // its outputs were refused.
    const std::unique_ptr<RenderProgress> progress = progress_for(plan.frames);
    const auto started = std::chrono::steady_clock::now();
    RenderFrames(module.Descriptor(), *audio, plan, *sink, sheet.get(), progress.get());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Everything was read and written; nothing is committed from an input that changed.
    audio_file.Check();
    // This has to come before the reset below, which destroys the sink that frames points to.
    if (frames != nullptr) {
        frames->Commit();
    }
    // The encoder is gone before the file it wrote is committed.
    sink.reset();

    if (video) {
        video->Commit();
    }
    // The sheet goes to its temporary path first and is committed only if Write returns.
    if (sheet) {
        sheet->Write(sheet_file->TempPath());
        sheet_file->Commit();
    }
    return Summary(render, plan, seconds);
}

// Failures pass through to the caller as exceptions. The summary goes to stdout, while the
// progress bar is set up by whether stderr is a terminal.
int RunRenderCommand(const RenderOptions& render) {
    const PluginModule module(PluginPath(render.plugin));
    const std::string summary = RenderOne(module, render, [](int64_t frames) {
        return std::make_unique<ProgressBar>(frames, StderrIsTerminal());
    });
    std::printf("%s\n", summary.c_str());
    return ExitSuccess;
}

} // namespace lumora::host
