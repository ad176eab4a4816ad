/*
 * Writes the trace of a play as lines of text, or nothing at all without a file. The frame, audio,
 * event, layout and start lines depend on WantsFrames, while the summary needs only the open file.
 * The header describes the line formats, so a change to one here belongs there too.
 */
#include "player/frame_trace.h"

#include <cinttypes>

#include "base/host_error.h"

namespace lumora::host {

uint64_t PictureDigest(std::span<const LumoraPixel> pixels) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (LumoraPixel p : pixels) {
        // Shifts 0, 8 and 16 take the three low bytes; pixels that differ only in the top byte
        // give the same digest.
        for (int shift = 0; shift < 24; shift += 8) {
            hash ^= (p >> shift) & 0xFFU;
            hash *= 0x100000001b3ULL;
        }
    }
    return hash;
}

FrameTrace::FrameTrace(const std::filesystem::path& path, bool frames) : frames_(frames) {
    if (path.empty()) {
        return;
    }
    // Mode "w" empties a trace left from an earlier play.
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        throw HostError("cannot write the trace " + path.string());
    }
    // Whole lines, so a reader that watches the file never sees half of one.
    std::setvbuf(file_, nullptr, _IOLBF, 0);
}

FrameTrace::~FrameTrace() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void FrameTrace::Start(int rate, int block, int64_t first, int64_t end, bool capture,
                       const std::string& presenter) {
    if (WantsFrames()) {
        std::fprintf(file_,
                     "start rate %d block %d first %" PRId64 " end %" PRId64
                     " capture %d presenter %s\n",
                     rate, block, first, end, capture ? 1 : 0, presenter.c_str());
    }
}

void FrameTrace::Layout(const PictureLayout& l) {
    if (WantsFrames()) {
        std::fprintf(file_, "layout output %dx%d picture %dx%d scale %d at %d,%d\n", l.output.width,
                     l.output.height, l.picture.width, l.picture.height, l.scale, l.x, l.y);
    }
}

void FrameTrace::Frame(int64_t number, double time, const FrameWindow& w, int peak,
                       std::span<const LumoraPixel> shown) {
    if (WantsFrames()) {
        // 17 significant digits bring a double back exactly, while time is rounded to
        // microseconds. PictureDigest is called inside this branch, so its walk over the pixels
        // costs nothing when frame lines are off.
        std::fprintf(file_,
                     "frame %" PRId64 " time %.6f first %" PRId64 " heard %" PRId64
                     " position %" PRId64 " moved %" PRId64 " blocks %" PRId64
                     " at %.17g peak %d digest %016" PRIx64 "\n",
                     number, time, w.first, w.heard, w.position, w.moved, w.blocks, w.time, peak,
                     PictureDigest(shown));
    }
}

void FrameTrace::Audio(const AudioBlock& b) {
    if (WantsFrames()) {
        // Raised before printing, so the first line is number 1, and only when a line is written,
        // so the numbers have no gaps.
        std::fprintf(file_, "audio %" PRId64 " at %.17g first %" PRId64 " count %" PRId64 "\n",
                     ++blocks_, b.time, b.first, b.count);
    }
}

void FrameTrace::Event(const std::string& what) {
    if (WantsFrames()) {
        // The text goes through %s rather than as the format, so a percent sign in a name prints
        // as it stands.
        std::fprintf(file_, "%s\n", what.c_str());
    }
}

void FrameTrace::Summary(const PlayFigures& f) {
    // Tests file_ and not WantsFrames, so that the figures are written in the figures-only mode
    // too.
    if (file_ != nullptr) {
        std::fprintf(file_,
                     "summary frames %" PRId64 " dropped %" PRId64
                     " cpu_ms_per_frame %.3f delay_ms_mean %.2f delay_ms_max %.2f "
                     "longest_frame_ms %.2f latest_wake_ms %.2f rate %.3f paced %d\n",
                     f.frames, f.dropped, f.cpu_ms_per_frame, f.delay_ms_mean, f.delay_ms_max,
                     f.longest_frame_ms, f.latest_wake_ms, f.rate, f.paced ? 1 : 0);
    }
}

} // namespace lumora::host
