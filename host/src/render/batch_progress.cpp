/*
 * Keeps one status line on stderr for renders running in several threads. Start hands out a
 * FileProgress, whose updates come back through Report and whose destruction comes back through
 * End. One mutex guards the counts, the running files and the terminal output; the methods ending
 * in Locked expect it to be held already.
 */
#include "render/batch_progress.h"

#include <algorithm>

namespace lumora::host {

// Holds a reference to the batch and calls it from the destructor, so the BatchProgress must
// outlive each handle it gave out.
class BatchProgress::FileProgress : public RenderProgress {
  public:
    FileProgress(BatchProgress& batch, int id) : batch_(batch), id_(id) {}
    ~FileProgress() override { batch_.End(id_); }
    FileProgress(const FileProgress&) = delete;
    FileProgress& operator=(const FileProgress&) = delete;
    void Update(int64_t done) override { batch_.Report(id_, done); }
    // Does nothing because the destructor does the counting, which also covers a render that ends
    // without calling Finish.
    void Finish() override {}

  private:
    BatchProgress& batch_;
    int id_;
};

namespace {

int Percent(double share) {
    // Truncates, so 0.999 shows as 99 and 100 appears only when the share is full.
    return static_cast<int>(std::clamp(share, 0.0, 1.0) * 100.0);
}

double Share(int64_t done, int64_t total) {
    return total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
}

} // namespace

BatchProgress::BatchProgress(int files, bool terminal) : files_(files), terminal_(terminal) {}

std::unique_ptr<RenderProgress> BatchProgress::Start(const std::string& label, int64_t frames) {
    const std::lock_guard lock(mutex_);
    const int id = next_id_++;
    running_[id] = Running{label, 0, frames};
    DrawLocked(true);
    return std::make_unique<FileProgress>(*this, id);
}

void BatchProgress::CountFinished() {
    const std::lock_guard lock(mutex_);
    ++finished_;
    DrawLocked(true);
}

void BatchProgress::Print(std::FILE* stream, const std::string& line) {
    const std::lock_guard lock(mutex_);
    // Erase, print and redraw happen under one lock, so no other thread's redraw can land in the
    // middle of the line.
    EraseLocked();
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
    DrawLocked(true);
}

void BatchProgress::Clear() {
    const std::lock_guard lock(mutex_);
    EraseLocked();
}

void BatchProgress::Report(int id, int64_t done) {
    const std::lock_guard lock(mutex_);
    running_[id].done = done;
    DrawLocked(false);
}

void BatchProgress::End(int id) {
    const std::lock_guard lock(mutex_);
    // Removal and count change under the same lock, so a redraw never counts the file both as
    // running and as finished.
    running_.erase(id);
    ++finished_;
    DrawLocked(true);
}

// "batch 2/5 files 47% | a.flac 80% | b.mp3 12%", at most ten times a second unless something
// other than a frame count changed.
void BatchProgress::DrawLocked(bool now) {
    if (!terminal_) {
        return;
    }
    const auto when = Clock::now();
    // After an erase drawn_ is false, so the next report redraws at once without waiting out the
    // interval.
    if (!now && drawn_ && when - last_draw_ < std::chrono::milliseconds(100)) {
        return;
    }
    last_draw_ = when;
    // Finished files weigh 1 and running ones their fraction: 1 finished of 4, with two running at
    // 50% and 25%, gives 1.75 / 4, shown as 43%.
    double share = finished_;
    for (const auto& [id, file] : running_) {
        share += Share(file.done, file.total);
    }
    std::string line = "batch " + std::to_string(finished_) + "/" + std::to_string(files_) +
                       " files " + std::to_string(Percent(share / std::max(files_, 1))) + "%";
    for (const auto& [id, file] : running_) {
        line +=
            " | " + file.label + " " + std::to_string(Percent(Share(file.done, file.total))) + "%";
    }
    // The carriage return goes back to the line's start and the escape sequence clears what is
    // left of a longer earlier line.
    std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void BatchProgress::EraseLocked() {
    if (terminal_ && drawn_) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
}

} // namespace lumora::host
