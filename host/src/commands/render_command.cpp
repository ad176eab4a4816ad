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
    // The 1e-9 of a frame absorbs rounding in the product: 0.07 s at 100 fps multiplies to
    // slightly more than 7, and a bare ceil would answer 8. A time truly between frames still goes
    // up, so 0.05 s at 30 fps (1.5) gives frame 2.
    return static_cast<int64_t>(std::ceil(t * fps.Value() - 1e-9));
}

RenderPlan PlanRender(const RenderOptions& c, const AudioSource& audio) {
    RenderPlan plan;
    plan.width = c.width;
    plan.height = c.height;
    plan.scale = c.scale;
    plan.fps = c.fps;
    plan.sample_rate = audio.SampleRate();
    plan.trail = c.trail;
    plan.mapping = c.mapping;
    plan.first_sample = StartSample(audio, c.start);
    const double length = static_cast<double>(audio.Length()) / audio.SampleRate();
    // Without a duration the render runs to the end of the audio, and a longer one is cut there:
    // 10 s of audio started at 8 s leaves 2 s.
    const double duration = std::min(c.duration.value_or(length), length - c.start);
    // A part of a frame counts as a whole one (2.01 s at 30 fps is 61 frames), and there is at
    // least one frame even when nothing is left after the start.
    plan.frames = std::max<int64_t>(FrameAt(duration, c.fps), 1);
    const double render_seconds = static_cast<double>(plan.frames) / c.fps.Value();
    std::vector<double> toggles = c.toggle_at;
    if (c.toggle_every) {
        // The first repeated toggle comes one period in, not at time 0: every 2 s over a 5 s
        // render gives 2 and 4.
        for (double t = *c.toggle_every; t < render_seconds; t += *c.toggle_every) {
            toggles.push_back(t);
        }
    }
    // A toggle between two frames takes effect before the later one. In 150 frames at 30 fps, one
    // at 4.99 s rounds up to frame 150, which is past the last frame, and is dropped.
    for (double t : toggles) {
        const int64_t k = FrameAt(t, c.fps);
        if (k < plan.frames) {
            plan.toggle_before.push_back(k);
        }
    }
    // The listed times and the repeated ones were appended one after the other, so they need
    // sorting together. Two that fall on the same frame stay as two entries.
    std::sort(plan.toggle_before.begin(), plan.toggle_before.end());
    return plan;
}

std::string SheetTitle(const PluginDescriptor& plugin, const RenderPlan& plan) {
    char text[160];
    // Five significant digits show 30000/1001 as 29.97 and a whole rate without decimals. A null
    // name must become an empty string before it reaches %s.
    std::snprintf(text, sizeof text, "%s  %dX%d  %.5g FPS",
                  plugin.DisplayName != nullptr ? plugin.DisplayName : "", plan.width, plan.height,
                  plan.fps.Value());
    return text;
}

// The encoder's settings; a sound track that exists only in memory (the demo signal) is written
// to sound_track, and muxed from there like any input.
EncoderSettings VideoSettings(const RenderOptions& c, const RenderPlan& plan, AudioSource& audio,
                              const fs::path& output, std::unique_ptr<TempFile>& sound_track) {
    EncoderSettings settings;
    settings.format = c.format;
    settings.width = plan.OutputWidth();
    settings.height = plan.OutputHeight();
    settings.fps = plan.fps;
    settings.crf = c.crf;
    settings.preset = c.preset;
    // The encoder gets the temporary path to write to, while name keeps the path the user gave.
    settings.output = output;
    settings.name = c.output;
    // Taken from the whole number of frames, not from the requested duration, so that it matches
    // the picture exactly.
    settings.duration = static_cast<double>(plan.frames) / plan.fps.Value();
    settings.alpha = c.look.Transparent();
    // A GIF has no sound, so it leaves before any audio is set or a WAV is written.
    if (c.format == OutputFormat::Gif) {
        return settings;
    }
    if (!audio.File().empty()) {
        settings.audio = audio.File();
        settings.audio_start = c.start;
    } else {
        // The caller holds the temporary file, because it must still exist after this method
        // returns, when the encoder reads it. It already begins at first_sample, so audio_start is
        // not set here.
        sound_track = std::make_unique<TempFile>(".wav");
        // Rounded up so the sound is not shorter than the picture: one frame at 30000/1001 fps and
        // 44100 Hz is 1471.47 samples, written as 1472.
        const auto samples = static_cast<int64_t>(std::ceil(settings.duration * plan.sample_rate));
        WriteWav(audio, plan.first_sample, samples, sound_track->Path());
        settings.audio = sound_track->Path();
    }
    return settings;
}

// What was written, one line each: the output (or the frames drawn), then the sheet.
std::string Summary(const RenderOptions& c, const RenderPlan& plan, double seconds) {
    const long long frames = plan.frames;
    char text[512];
    // With no output file to name, the line reports the drawing speed instead.
    if (c.format == OutputFormat::Null) {
        std::snprintf(text, sizeof text, "drew %lld frames in %.2f s (%.0f fps)", frames, seconds,
                      static_cast<double>(frames) / seconds);
    } else {
        std::snprintf(text, sizeof text, "%s (%lld frames, %dx%d)", c.output.c_str(), frames,
                      plan.OutputWidth(), plan.OutputHeight());
    }
    std::string summary = text;
    if (!c.sheet.empty()) {
        summary += "\n" + c.sheet;
    }
    return summary;
}

} // namespace

std::string RenderOne(const PluginModule& module, const RenderOptions& c,
                      const ProgressFor& progress_for) {
    const bool toggles = c.toggle_every || !c.toggle_at.empty();
    module.RequireEntryPoints(toggles);

    std::unique_ptr<AudioSource> audio =
        c.audio.empty() ? MakeDemoSignal() : OpenAudioFile(c.audio);
    RenderPlan plan = PlanRender(c, *audio);
    // Made before the audio is rendered and checked after the last frame, so the two together span
    // all the reading.
    const UnchangedFile audio_file(audio->File(), "audio file");
    // The background and the text are made before any output is claimed: a picture that cannot
    // be read costs nothing.
    std::optional<Backdrop> backdrop;
    if (c.look.Any()) {
        // Made at the output size, since it is laid under the picture after enlargement. Undrawn
        // pixels then need the EmptyPixel mark, or black that the module drew could not be told
        // from nothing drawn.
        backdrop = MakeBackdrop(c.look, audio->File(), plan.OutputWidth(), plan.OutputHeight());
        plan.empty = EmptyPixel;
    }

    // Claim every name before drawing anything, so a refusal costs nothing.
    std::optional<AtomicOutput> video;
    std::optional<AtomicOutput> sheet_file;
    if (!c.sheet.empty()) {
        sheet_file.emplace(c.sheet, c.force);
    }
    std::unique_ptr<FrameSink> sink;
    // Borrowed from sink, which owns the object and may itself be wrapped below. It is valid only
    // until sink is reset.
    PngSequenceSink* frames = nullptr;
    std::unique_ptr<TempFile> sound_track;
    if (IsVideo(c.format)) {
        video.emplace(c.output, c.force);
        sink = std::make_unique<EncoderSink>(
            VideoSettings(c, plan, *audio, video->TempPath(), sound_track));
    } else if (c.format == OutputFormat::PngSequence) {
        auto png = std::make_unique<PngSequenceSink>(c.output, plan.frames, c.force);
        frames = png.get();
        sink = std::move(png);
    } else {
        sink = std::make_unique<NullSink>();
    }
    // Null output shows no picture, so composing would be wasted work. The sheet is passed to
    // RenderFrames separately and does not go through this wrapper.
    if (backdrop && c.format != OutputFormat::Null) {
        sink = std::make_unique<ComposedSink>(std::move(sink), std::move(*backdrop));
    }

    std::unique_ptr<ContactSheet> sheet;
    if (sheet_file) {
        sheet = std::make_unique<ContactSheet>(plan.width, plan.height,
                                               SheetTitle(module.Descriptor(), plan));
    }
    // Asked for only once every output is claimed, so a batch does not report an input as started
    // and then refuse it.
    const std::unique_ptr<RenderProgress> progress = progress_for(plan.frames);
    const auto started = std::chrono::steady_clock::now();
    RenderFrames(module.Descriptor(), *audio, plan, *sink, sheet.get(), progress.get());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Everything was read and written; nothing is committed from an input that changed.
    audio_file.Check();
    // Must come before the reset below, which destroys the object frames points to.
    if (frames != nullptr) {
        frames->Commit();
    }
    // The encoder sink is destroyed before the video is committed, so it is finished with the
    // temporary file by then.
    sink.reset();

    if (video) {
        video->Commit();
    }
    if (sheet) {
        sheet->Write(sheet_file->TempPath());
        sheet_file->Commit();
    }
    return Summary(c, plan, seconds);
}

int RunRenderCommand(const RenderOptions& c) {
    const PluginModule module(PluginPath(c.plugin));
    // The progress bar lives inside RenderOne and is gone before the summary is printed. If
    // RenderOne throws, nothing goes to stdout.
    const std::string summary = RenderOne(module, c, [](int64_t frames) {
        return std::make_unique<ProgressBar>(frames, StderrIsTerminal());
    });
    std::printf("%s\n", summary.c_str());
    return ExitSuccess;
}

} // namespace lumora::host
