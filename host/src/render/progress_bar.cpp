/*
 * Redraws one terminal line in place as frames are written: Update limits how often, Draw works
 * out bar, speed and time left from the start time, and Finish wipes the line.
 */
#include "render/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace lumora::host {

namespace {

std::string ClockText(double seconds) {
    // Rounded before the split, so 59.6 gives 1:00 and not 0:60; minutes run past the hour, so
    // 3725 gives 62:05.
    const auto s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

ProgressBar::ProgressBar(int64_t total, bool enabled)
    : total_(total), enabled_(enabled), start_(Clock::now()), last_draw_(start_) {}

void ProgressBar::Update(int64_t done) {
    if (!enabled_) {
        return;
    }
    const auto now = Clock::now();
    // The first call and the last frame pass regardless of the 100 ms limit.
    if (drawn_ && now - last_draw_ < std::chrono::milliseconds(100) && done < total_) {
        return;
    }
    last_draw_ = now;
    Draw(done);
}

void ProgressBar::Draw(int64_t done) {
    constexpr int Width = 28;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    const double speed = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
    const double left = speed > 0 ? static_cast<double>(total_ - done) / speed : 0.0;
    // Multiplied before dividing, or the fraction would be lost: 50 of 200 frames gives 28 * 50 /
    // 200 = 7 marks. Needs done between 0 and total_, since both counts become string lengths.
    const int filled = total_ > 0 ? static_cast<int>(Width * done / total_) : Width;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(Width - filled), '-');
    std::fprintf(stderr, "\r[%s] %lld/%lld frames  %.0f fps  %s left \x1b[K", bar.c_str(),
                 static_cast<long long>(done), static_cast<long long>(total_), speed,
                 ClockText(left).c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::Finish() {
    if (enabled_ && drawn_) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
    }
}

} // namespace lumora::host
