// The progress line of a batch of renders, on stderr when it is a terminal: the files finished
// out of all, the whole batch's share, and each running file's share. Renders report from their
// own threads; the lines a batch prints about each file go through Print, so that they appear
// above the progress line and never inside it.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "render/render_progress.h"

namespace lumora::host {

class BatchProgress {
  public:
    BatchProgress(int files, bool terminal);

    // A file starts to render: the progress its render reports to, shown until the answer is
    // destroyed, when the file counts as finished, whatever became of it.
    std::unique_ptr<RenderProgress> Start(const std::string& label, int64_t frames);

    // A file finished without starting to render (skipped, or failed before its first frame).
    void CountFinished();

    // One whole line on stream, above the progress line.
    void Print(std::FILE* stream, const std::string& line);

    // Erases the progress line.
    void Clear();

  private:
    class FileProgress;
    struct Running {
        std::string label;
        int64_t done = 0;
        int64_t total = 0;
    };

    void Report(int id, int64_t done);
    void End(int id);
    void DrawLocked(bool now);
    void EraseLocked();

    using Clock = std::chrono::steady_clock;
    std::mutex mutex_;
    int files_;
    bool terminal_;
    int finished_ = 0;
    int next_id_ = 0;
    std::map<int, Running> running_;
    Clock::time_point last_draw_{};
    bool drawn_ = false;
};

} // namespace lumora::host
