#include "render/render_pipeline.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "base/host_error.h"
#include "base/interrupt.h"
#include "frame/frame_buffer.h"
#include "frame/frame_driver.h"
#include "frame/trail.h"
#include "render/frame_drawer.h"
#include "render/frame_queue.h"
#include "render/render_progress.h"
#include "sheet/contact_sheet.h"

namespace lumora::host {

namespace {

// Buffers in turn: the drawing stays this many frames ahead of the outputs at most.
constexpr size_t QueueDepth = 4;

// Where each finished frame goes, in order, on the outputs' side: the sink, then the sheet.
class Outputs {
  public:
    Outputs(const RenderPlan& plan, FrameSink& sink, ContactSheet* sheet)
        : plan_(plan), sink_(sink), sheet_(sheet) {}

    void Write(int64_t k, ProgrammeFrame drawn, const LumoraPixel* buffer,
               const PictureChanges* changes) {
        const int32_t pitch = BufferPitch(plan_.width);
        sink_.Write(k, PictureView{buffer, plan_.width, plan_.height, pitch, plan_.scale}, changes);
        if (sheet_ != nullptr) {
            sheet_->Offer(drawn, k, plan_.FrameTime(k), buffer, pitch);
        }
    }

  private:
    const RenderPlan& plan_;
    FrameSink& sink_;
    ContactSheet* sheet_;
};

// The drawing side: each frame drawn into a free buffer, prepared by the trail from the frame
// before's buffer, and handed on.
void DrawFrames(FrameDrawer& drawer, const FrameTrail& trail, const RenderPlan& plan,
                FrameQueue& queue) {
    const FrameSlot* previous = nullptr;
    drawer.Start();
    for (int64_t k = 0; k < plan.frames; ++k) {
        if (InterruptRequested()) {
            break;
        }
        FrameSlot* slot = queue.AcquireFree();
        if (slot == nullptr) {
            return;
        }
        // This thread alone writes buffers, and not the frame before's before it comes round.
        slot->drawn =
            drawer.Draw(k, trail,
                        previous != nullptr ? std::span<const LumoraPixel>(previous->buffer)
                                            : std::span<const LumoraPixel>(),
                        slot->buffer);
        slot->marks = drawer.Marks();
        slot->index = k;
        previous = slot;
        queue.Push(slot);
    }
    queue.Close();
}

// When nothing but the sheet looks at frames, they are drawn and handed over on this thread, in
// one buffer: with nothing to overlap, the drawing alone is the work.
void DrawAlone(FrameDrawer& drawer, const RenderPlan& plan, Outputs& outputs,
               RenderProgress* progress) {
    FrameTrail trail(plan.trail, plan.empty, plan.sparse);
    std::vector<LumoraPixel> buffer(static_cast<size_t>(BufferPitch(plan.width)) *
                                        static_cast<size_t>(plan.height),
                                    plan.empty);
    drawer.Start();
    for (int64_t k = 0; k < plan.frames; ++k) {
        ThrowIfInterrupted();
        const ProgrammeFrame drawn = drawer.Draw(k, trail, buffer);
        outputs.Write(k, drawn, buffer.data(), nullptr);
        if (progress != nullptr) {
            progress->Update(k + 1);
        }
    }
}

} // namespace

void RenderFrames(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan,
                  FrameSink& sink, ContactSheet* sheet, RenderProgress* progress) {
    FrameDrawer frames(plugin, audio, plan);
    Outputs outputs(plan, sink, sheet);
    if (!sink.LooksAtFrames()) {
        DrawAlone(frames, plan, outputs, progress);
        sink.Finish();
        if (progress != nullptr) {
            progress->Finish();
        }
        return;
    }
    const int32_t pitch = BufferPitch(plan.width);
    FrameQueue queue(QueueDepth, static_cast<size_t>(pitch) * static_cast<size_t>(plan.height),
                     plan.empty);
    // The one trail of the render: the drawing thread prepares buffers, this one returns them.
    FrameTrail trail(plan.trail, plan.empty, plan.sparse);
    const bool tell_changes = sink.UsesChanges();
    std::exception_ptr drawing_error;
    std::thread drawer([&] {
        try {
            DrawFrames(frames, trail, plan, queue);
        } catch (...) {
            drawing_error = std::current_exception();
            queue.Cancel();
        }
    });

    int64_t written = 0;
    try {
        while (FrameSlot* slot = queue.PopReady()) {
            ThrowIfInterrupted();
            HandOut(trail, slot->buffer, slot->marks, tell_changes,
                    [&](const PictureChanges* changes) {
                        outputs.Write(slot->index, slot->drawn, slot->buffer.data(), changes);
                    });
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
