#include "visualizer.h"

#include <vlc_picture.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "frame/frame_buffer.h"
#include "frame/frame_step.h"
#include "frame/sample_mapping.h"
#include "vlc_settings.h"

namespace lumora::vlc {

namespace {

// The most sound waiting to be drawn, in the queue or in the count: VLC hands a visualisation
// its blocks about a second before they are heard, so more than this means the drawing cannot
// keep up (a picture too large for its rate). What waits is then dropped and the count restarts
// at the next block, rather than memory growing.
constexpr int64_t MaxWaitingSeconds = 10;

// VLC hands the filter its blocks at the pace they are heard, some time ahead. When none came for
// this many blocks' time (and at least MinStall), the sound stands still.
constexpr int64_t StallBlocks = 3;
constexpr int64_t MinStall = 60'000;

} // namespace

Visualizer::Visualizer(vlc_object_t* log, vout_thread_t* vout,
                       std::unique_ptr<host::PluginModule> module, const host::ShowSettings& show,
                       const Picture& picture, int rate, int channels, int upper, int lower)
    : log_(log), vout_(vout), module_(std::move(module)), show_(show), picture_(picture),
      rate_(rate), channels_(channels), upper_(upper), lower_(lower),
      frame_us_(1'000'000 * picture.fps.den / picture.fps.num),
      driver_(module_->Descriptor(), show.mapping), trail_(show.trail),
      buffer_(static_cast<size_t>(host::BufferPitch(picture.width)) *
              static_cast<size_t>(picture.height)),
      upper_window_(host::RecordSamples), lower_window_(host::RecordSamples) {
    clock_.SetRates(rate, picture.fps);
    // A block further than half a frame from where the sound before it ends starts a new run.
    times_.SetRate(rate, 500'000 * picture.fps.den / picture.fps.num);
    thread_ = std::thread([this] { Run(); });
}

Visualizer::~Visualizer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (late_ > 0) {
        msg_Dbg(log_, "%llu pictures not shown: their time had passed",
                static_cast<unsigned long long>(late_));
    }
}

void Visualizer::Feed(const float* interleaved, size_t frames, int64_t time) {
    Block block;
    block.time = time;
    block.arrival = mdate();
    block.samples.resize(2 * frames);
    const auto step = static_cast<size_t>(channels_);
    for (size_t i = 0; i < frames; ++i) {
        block.samples[2 * i] = interleaved[i * step + static_cast<size_t>(upper_)];
        block.samples[2 * i + 1] = interleaved[i * step + static_cast<size_t>(lower_)];
    }
    {
        std::lock_guard lock(mutex_);
        if (static_cast<int64_t>(queued_ + frames) > MaxWaitingSeconds * rate_) {
            flush_ = true;
            queue_.clear();
            queued_ = 0;
        }
        queued_ += frames;
        queue_.push_back(std::move(block));
        drain_ = false;
    }
    wake_.notify_one();
}

void Visualizer::Flush() {
    {
        std::lock_guard lock(mutex_);
        flush_ = true;
        drain_ = false;
        queue_.clear();
        queued_ = 0;
    }
    wake_.notify_one();
}

void Visualizer::Drain() {
    {
        std::lock_guard lock(mutex_);
        drain_ = true;
    }
    wake_.notify_one();
}

void Visualizer::Restart() {
    clock_.Restart();
    times_.Restart();
    pending_ = false;
}

void Visualizer::Take(const Block& block) {
    const auto frames = static_cast<int64_t>(block.samples.size() / 2);
    times_.Place(clock_.Received(), frames, block.time, block.arrival);
    last_arrival_ = block.arrival;
    stall_ = std::max(StallBlocks * frames * 1'000'000 / rate_, MinStall);
    // Times are SoundTimes's: the clock only counts.
    clock_.BeginBuffer(0, false, 0);
    clock_.Append(std::span<const float>(block.samples), 2, 0, 1);
}

void Visualizer::DrawNext() {
    const int64_t k = clock_.NextFrame();
    const int64_t first = host::FrameFirstSample(k, rate_, picture_.fps);
    driver_.Follow(show_, &trail_);
    clock_.CutWindow(upper_window_, lower_window_);
    driver_.Draw(trail_, upper_window_, lower_window_, buffer_, picture_.width, picture_.height);
    pending_first_ = first;
    pending_time_ = times_.TimeOf(first);
    pending_ = true;
    clock_.FrameDone();
    clock_.Forget();
    times_.Forget(first);
}

void Visualizer::HandOver() {
    picture_t* picture = vout_GetPicture(vout_);
    if (picture == nullptr) {
        return;
    }
    const plane_t& plane = picture->p[0];
    const auto pitch = static_cast<size_t>(host::BufferPitch(picture_.width));
    const auto row_bytes = static_cast<size_t>(picture_.width) * sizeof(LumoraPixel);
    for (int32_t y = 0; y < picture_.height && y < plane.i_visible_lines; ++y) {
        std::memcpy(plane.p_pixels + static_cast<ptrdiff_t>(y) * plane.i_pitch,
                    buffer_.data() + static_cast<size_t>(y) * pitch,
                    std::min<size_t>(row_bytes, static_cast<size_t>(plane.i_pitch)));
    }
    picture->date = pending_time_;
    // Drawn whole, never interlaced: VLC's automatic deinterlacing would blur the marks.
    picture->b_progressive = true;
    vout_PutPicture(vout_, picture);
}

void Visualizer::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (flush_) {
            flush_ = false;
            Restart();
            continue;
        }
        // Every block is counted as it comes, so that a jump in its timestamps re-times the
        // frame waiting to be handed over.
        if (!queue_.empty()) {
            Block block = std::move(queue_.front());
            queue_.pop_front();
            queued_ -= block.samples.size() / 2;
            lock.unlock();
            Take(block);
            if (static_cast<int64_t>(clock_.Kept()) > MaxWaitingSeconds * rate_) {
                msg_Dbg(log_, "the drawing cannot keep up: %d s of sound dropped",
                        static_cast<int>(MaxWaitingSeconds));
                Restart();
            } else if (pending_) {
                pending_time_ = times_.TimeOf(pending_first_);
            }
            lock.lock();
            continue;
        }
        if (pending_) {
            const int64_t now = mdate();
            if (now < pending_time_ - HandOverLead) {
                wake_.wait_for(lock, std::chrono::microseconds(pending_time_ - HandOverLead - now));
                continue;
            }
            if (!drain_ && now - last_arrival_ > stall_) {
                // No sound comes: VLC stands still (paused, or starved), and so does the show.
                wake_.wait(lock);
                continue;
            }
            const bool late = now > pending_time_ + frame_us_;
            pending_ = false;
            if (late) {
                late_ += 1;
                continue;
            }
            lock.unlock();
            HandOver();
            lock.lock();
            continue;
        }
        if (clock_.FrameReady(drain_)) {
            lock.unlock();
            DrawNext();
            lock.lock();
            continue;
        }
        wake_.wait(lock);
    }
}

} // namespace lumora::vlc
