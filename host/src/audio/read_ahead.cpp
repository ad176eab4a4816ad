#include "audio/read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lumora::host {

namespace {

constexpr int64_t BlockSamples = 16384;
constexpr size_t Depth = 4; // blocks kept decoded ahead

struct Block {
    int64_t first = 0;
    std::vector<float> upper = std::vector<float>(BlockSamples);
    std::vector<float> lower = std::vector<float>(BlockSamples);
};

class ReadAheadSource final : public AudioSource {
  public:
    explicit ReadAheadSource(std::unique_ptr<AudioSource> source)
        : source_(std::move(source)), rate_(source_->SampleRate()), length_(source_->Length()),
          file_(source_->File()), worker_([this] { Work(); }) {}

    ~ReadAheadSource() override {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wanted_.notify_all();
        worker_.join();
    }

    int SampleRate() const override { return rate_; }
    int64_t Length() const override { return length_; }
    std::filesystem::path File() const override { return file_; }

    void Read(int64_t first, std::span<float> upper, std::span<float> lower) override {
        const SampleWindow window = SilenceAndClamp(first, upper, lower, length_);
        if (window.from >= window.to) {
            return;
        }
        std::unique_lock lock(mutex_);
        // One block before the window stays, for a reader that steps back a little.
        while (!blocks_.empty() && blocks_.front().first + 2 * BlockSamples <= window.from) {
            blocks_.pop_front();
        }
        const int64_t held = blocks_.empty() ? next_ : blocks_.front().first;
        if (window.from < held || window.from > next_ + BlockSamples) {
            blocks_.clear();
            next_ = window.from;
            error_ = nullptr;
            ++generation_;
        }
        until_ = window.to;
        wanted_.notify_all();
        ready_.wait(lock, [&] { return next_ >= window.to || error_ != nullptr; });
        if (next_ < window.to) {
            std::rethrow_exception(error_);
        }
        for (int64_t i = window.from; i < window.to; ++i) {
            const int64_t offset = i - blocks_.front().first;
            const Block& block = blocks_[static_cast<size_t>(offset / BlockSamples)];
            const auto at = static_cast<size_t>(offset % BlockSamples);
            upper[static_cast<size_t>(i - first)] = block.upper[at];
            lower[static_cast<size_t>(i - first)] = block.lower[at];
        }
    }

  private:
    // Whether the decoding thread has something to do: a window waits for it, or fewer blocks
    // than Depth are decoded ahead.
    bool HasWork() const {
        return error_ == nullptr && next_ < length_ && (next_ < until_ || blocks_.size() < Depth);
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wanted_.wait(lock, [this] { return stop_ || HasWork(); });
            if (stop_) {
                return;
            }
            const uint64_t generation = generation_;
            Block block;
            block.first = next_;
            std::exception_ptr failure;
            lock.unlock();
            try {
                source_->Read(block.first, block.upper, block.lower);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (generation != generation_) {
                continue; // the reader moved elsewhere meanwhile
            }
            if (failure) {
                error_ = failure;
            } else {
                blocks_.push_back(std::move(block));
                next_ += BlockSamples;
            }
            ready_.notify_all();
        }
    }

    std::unique_ptr<AudioSource> source_; // read by the decoding thread only
    const int rate_;
    const int64_t length_;
    const std::filesystem::path file_;

    std::mutex mutex_;
    std::condition_variable wanted_; // the decoding thread waits for work
    std::condition_variable ready_;  // the reader waits for its window
    std::deque<Block> blocks_;       // contiguous, ending at next_
    int64_t next_ = 0;               // first sample of the next block to decode
    int64_t until_ = 0;              // end of the window the reader waits for
    uint64_t generation_ = 0;        // counts the reader's moves
    std::exception_ptr error_;       // why decoding stopped at next_
    bool stop_ = false;

    std::thread worker_; // last: starts when everything above is ready
};

} // namespace

std::unique_ptr<AudioSource> ReadAhead(std::unique_ptr<AudioSource> source) {
    return std::make_unique<ReadAheadSource>(std::move(source));
}

} // namespace lumora::host
