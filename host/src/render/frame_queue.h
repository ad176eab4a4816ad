// The hand-over between the drawing thread and the encoder: a fixed pool of the plug-in's
// buffers that go round. The drawing thread draws into a free one and passes it on; the encoder
// reads the frame in place and gives the buffer back. So the drawing runs up to Depth frames
// ahead, the encoder never waits on it, and no frame is copied on the way.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "frame/frame_marks.h"
#include "frame/programme_timeline.h"
#include "lumora/plugin.h"

namespace lumora::host {

struct FrameSlot {
    int64_t index = 0;
    ProgrammeFrame drawn{Programme::Cycling, 0};
    FrameMarks marks;                // where that frame may have drawn
    std::vector<LumoraPixel> buffer; // empty (black) at first
};

class FrameQueue {
  public:
    FrameQueue(size_t depth, size_t buffer_pixels, LumoraPixel empty = 0) : slots_(depth) {
        for (FrameSlot& slot : slots_) {
            slot.buffer.resize(buffer_pixels, empty);
            free_.push_back(&slot);
        }
    }

    // Drawing side: a slot to fill, or nullptr once the queue is cancelled.
    FrameSlot* AcquireFree() { return Take(free_); }
    void Push(FrameSlot* slot) { Put(ready_, slot); }
    // No more frames will come.
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

    // Encoder side: the next frame in order, or nullptr when closed and drained, or cancelled.
    FrameSlot* PopReady() { return Take(ready_); }
    void Release(FrameSlot* slot) { Put(free_, slot); }

    // Either side gives up: both sides' waits return nullptr from now on.
    void Cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }

  private:
    FrameSlot* Take(std::deque<FrameSlot*>& from) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock,
                      [&] { return cancelled_ || !from.empty() || (closed_ && &from == &ready_); });
        if (cancelled_ || from.empty()) {
            return nullptr;
        }
        FrameSlot* slot = from.front();
        from.pop_front();
        return slot;
    }

    void Put(std::deque<FrameSlot*>& to, FrameSlot* slot) {
        std::lock_guard lock(mutex_);
        to.push_back(slot);
        changed_.notify_all();
    }

    std::vector<FrameSlot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FrameSlot*> free_;
    std::deque<FrameSlot*> ready_;
    bool closed_ = false;
    bool cancelled_ = false;
};

} // namespace lumora::host
