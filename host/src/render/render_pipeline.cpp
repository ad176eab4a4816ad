#include "render/render_pipeline.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "base/host_error.h"
#include "base/interrupt.h"
#include "frame/drawn_pixels.h"
#include "frame/frame_buffer.h"
#include "frame/trail.h"
#include "render/frame_drawer.h"
#include "render/frame_queue.h"
#include "render/render_progress.h"

namespace lumora::host {

namespace {

// Buffers in turn: the drawing stays this many frames ahead of the encoder at most.
constexpr size_t QueueDepth = 4;

// The drawing side. With Trail::Clear every buffer comes back black from the encoder side;
// keep and fade start from the previous frame's buffer.
void DrawFrames(FrameDrawer& drawer, const RenderPlan& plan, FrameQueue& queue) {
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
        // The previous frame's buffer is only read here, as the encoder side reads it too; this
        // thread alone writes buffers, and not that one before it comes round again.
        if (plan.trail != Trail::Clear && previous != nullptr) {
            ApplyTrail(plan.trail, previous->buffer, slot->buffer);
        }
        drawer.Draw(k, slot->buffer.data());
        slot->index = k;
        previous = slot;
        queue.Push(slot);
    }
    queue.Close();
}

// The encoder side's part of Trail::Clear: each buffer goes back black. When the sink uses
// changes, the pixels each frame drew are found (the sink learns them, with those of the frame
// before, as the frame's changes) and just those are erased; otherwise the whole buffer is
// cleared, which costs less than finding them.
class ClearTrail {
  public:
    ClearTrail(const RenderPlan& plan, const FrameSink& sink)
        : clear_(plan.trail == Trail::Clear), sparse_(clear_ && plan.sparse && sink.UsesChanges()) {
    }

    const PictureChanges* Changes(const FrameSlot& slot) {
        if (!sparse_) {
            return nullptr;
        }
        now_.clear();
        FindDrawnPixels(slot.buffer, now_);
        changes_ = {before_, now_};
        return first_ ? nullptr : &changes_;
    }

    // After the sink has seen the frame.
    void Return(FrameSlot& slot) {
        if (sparse_) {
            EraseDrawnPixels(slot.buffer, now_);
            before_.swap(now_);
        } else if (clear_) {
            std::fill(slot.buffer.begin(), slot.buffer.end(), LumoraPixel{0});
        }
        first_ = false;
    }

  private:
    bool clear_;
    bool sparse_;
    bool first_ = true;
    std::vector<uint32_t> before_;
    std::vector<uint32_t> now_;
    PictureChanges changes_;
};

// A sink that does not look at frames gets them from this thread, one buffer, no hand-over:
// with nothing to overlap, the drawing alone is the work.
void DrawAlone(FrameDrawer& drawer, const RenderPlan& plan, FrameSink& sink,
               RenderProgress* progress) {
    const int32_t pitch = BufferPitch(plan.width);
    std::vector<LumoraPixel> buffer(static_cast<size_t>(pitch) * static_cast<size_t>(plan.height));
    drawer.Start();
    for (int64_t k = 0; k < plan.frames; ++k) {
        ThrowIfInterrupted();
        if (k > 0) {
            ApplyTrail(plan.trail, buffer);
        }
        drawer.Draw(k, buffer.data());
        sink.Write(k, PictureView{buffer.data(), plan.width, plan.height, pitch, plan.scale},
                   nullptr);
        if (progress != nullptr) {
            progress->Update(k + 1);
        }
    }
}

} // namespace

void RenderFrames(const PluginDescriptor& plugin, AudioSource& audio, const RenderPlan& plan,
                  FrameSink& sink, ContactSheet* sheet, RenderProgress* progress) {
    FrameDrawer frames(plugin, audio, plan, sheet);
    if (!sink.LooksAtFrames()) {
        DrawAlone(frames, plan, sink, progress);
        sink.Finish();
        if (progress != nullptr) {
            progress->Finish();
        }
        return;
    }
    const int32_t pitch = BufferPitch(plan.width);
    FrameQueue queue(QueueDepth, static_cast<size_t>(pitch) * static_cast<size_t>(plan.height));
    std::exception_ptr drawing_error;
    std::thread drawer([&] {
        try {
            DrawFrames(frames, plan, queue);
        } catch (...) {
            drawing_error = std::current_exception();
            queue.Cancel();
        }
    });

    ClearTrail trail(plan, sink);
    int64_t written = 0;
    try {
        while (FrameSlot* slot = queue.PopReady()) {
            ThrowIfInterrupted();
            const PictureView picture{slot->buffer.data(), plan.width, plan.height, pitch,
                                      plan.scale};
            sink.Write(slot->index, picture, trail.Changes(*slot));
            trail.Return(*slot);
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
