// A one-line progress bar on stderr (frames, speed, time left), drawn only when stderr is a
// terminal; otherwise it says nothing at all.
#pragma once

#include <chrono>
#include <cstdint>

#include "render/render_progress.h"

namespace lumora::host {

class ProgressBar : public RenderProgress {
  public:
    ProgressBar(int64_t total, bool enabled);
    void Update(int64_t done) override;
    void Finish() override;

  private:
    void Draw(int64_t done);

    using Clock = std::chrono::steady_clock;
    int64_t total_;
    bool enabled_;
    Clock::time_point start_;
    Clock::time_point last_draw_;
    bool drawn_ = false;
};

// Whether stderr is a terminal.
bool StderrIsTerminal();

} // namespace lumora::host
