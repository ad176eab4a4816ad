#include "render/render_pipeline.h"

#include <algorithm>
#include <array>
#include <exception>
#include <thread>

#include "base/host_error.h"
#include "base/interrupt.h"
#include "frame/frame_buffer.h"
#include "frame/programme_timeline.h"
#include "frame/sample_mapping.h"
#include "frame/trail.h"
#include "render/frame_queue.h"
#include "render/progress_bar.h"
#include "sheet/contact_sheet.h"

namespace lumora::host {

namespace {

constexpr size_t QueueDepth = 6;

// Copies the picture (columns 0..Width-1) out of the plug-in's buffer, enlarged by scale.
void CopyPicture(const RenderPlan& plan, const LumoraPixel* buffer, LumoraPixel* out) {
    const int32_t pitch = BufferPitch(plan.width);
    const int32_t scale = plan.scale;
    const auto out_width = static_cast<size_t>(plan.OutputWidth());
    for (int32_t y = 0; y < plan.height; ++y) {
        const LumoraPixel* row = buffer + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        LumoraPixel* first = out + static_cast<size_t>(y) * static_cast<size_t>(scale) * out_width;
        if (scale == 1) {
            std::copy(row, row + plan.width, first);
            continue;
        }
        LumoraPixel* dst = first;
        for (int32_t x = 0; x < plan.width; ++x) {
            dst = std::fill_n(dst, scale, row[x]);
        }
        for (int32_t r = 1; r < scale; ++r) {
            std::copy(first, first + out_width, first + static_cast<size_t>(r) * out_width);
        }
    }
}

void DrawFrames(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan,
                FrameQueue& queue, bool copy_pixels, ContactSheet* sheet) {
    const int32_t pitch = BufferPitch(plan.width);
    std::vector<LumoraPixel> buffer(static_cast<size_t>(pitch) * static_cast<size_t>(plan.height));
    std::array<float, RecordSamples> upper{};
    std::array<float, RecordSamples> lower{};
    HostSampleRecord record{};
    ProgrammeTimeline timeline;
    size_t next_toggle = 0;

    // Every call to the plug-in comes from this thread, one at a time; ResetShow sets the
    // floating-point mode of the thread that draws.
    plugin.ResetShow();
    for (int64_t k = 0; k < plan.frames; ++k) {
        if (InterruptRequested()) {
            break;
        }
        while (next_toggle < plan.toggle_before.size() && plan.toggle_before[next_toggle] <= k) {
            plugin.ToggleMode();
            timeline.Toggle();
            ++next_toggle;
        }
        audio.Read(plan.FrameSample(k), upper, lower);
        FillSampleRecord(record, upper, lower, plan.mapping);
        ApplyTrail(plan.trail, buffer);
        plugin.DrawFrame(buffer.data(), plan.width, plan.height, pitch, &record);
        const ProgrammeFrame drawn = timeline.Advance();
        if (sheet != nullptr) {
            sheet->Offer(drawn, k, plan.FrameTime(k), buffer.data(), pitch);
        }
        FrameSlot* slot = queue.AcquireFree();
        if (slot == nullptr) {
            return;
        }
        slot->index = k;
        if (copy_pixels) {
            CopyPicture(plan, buffer.data(), slot->pixels.data());
        }
        queue.Push(slot);
    }
    queue.Close();
}

} // namespace

void RenderFrames(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan,
                  FrameSink& sink, ContactSheet* sheet, ProgressBar* progress) {
    const bool copy_pixels = sink.WantsPixels();
    const size_t frame_pixels = copy_pixels ? static_cast<size_t>(plan.OutputWidth()) *
                                                  static_cast<size_t>(plan.OutputHeight())
                                            : 0;
    FrameQueue queue(QueueDepth, frame_pixels);
    std::exception_ptr drawing_error;
    std::thread drawer([&] {
        try {
            DrawFrames(plugin, audio, plan, queue, copy_pixels, sheet);
        } catch (...) {
            drawing_error = std::current_exception();
            queue.Cancel();
        }
    });

    int64_t written = 0;
    try {
        while (FrameSlot* slot = queue.PopReady()) {
            ThrowIfInterrupted();
            sink.Write(slot->index, slot->pixels);
            queue.Release(slot);
            ++written;
            if (progress != nullptr) {
                progress->Update(written);
            }
        }
    } catch (...) {
        queue.Cancel();
        drawer.join();
        throw;
    }
    drawer.join();
    if (drawing_error) {
        std::rethrow_exception(drawing_error);
    }
    ThrowIfInterrupted();
    if (written != plan.frames) {
        throw HostError("render stopped after " + std::to_string(written) + " of " +
                        std::to_string(plan.frames) + " frames");
    }
    sink.Finish();
    if (progress != nullptr) {
        progress->Finish();
    }
}

} // namespace lumora::host
