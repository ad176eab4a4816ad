/*
 * Draws clip frame k by first bringing the module's state to where frame k follows, then drawing
 * once into buffer_. Draw goes straight on when next_ is k, bridges a short gap through
 * DrawBetween when the log allows, and otherwise calls Restart, which steps through what
 * CatchUpFor counts. next_ names the frame the state is ready for; -1 makes the next Draw restart.
 */
#include "show_copy.h"

#include <array>

#include "frame/frame_buffer.h"
#include "frame/programme_timeline.h"
#include "frame/sample_mapping.h"
#include "programme_tables.h"

namespace lumora::mlt {

namespace {

// The rows a frame that only moves the show's state is drawn into: the fewest the module draws.
constexpr int32_t StepRows = host::MinPictureHeight;

// The first frame number (1-based) of the last segment at or before frame n that opens with a
// reset: the frames before it leave nothing that frame n's colours read.
template <class Table> int32_t LastResetAtOrBefore(const Table& table, int32_t n) {
    int32_t first = 1;
    // The last match wins, so the rows must stand in ascending order of First; without a match the
    // answer stays 1, the loop's start.
    for (const auto& row : table) {
        if (row.First <= n && row.Reset != programme::SegmentReset::None) {
            first = row.First;
        }
    }
    return first;
}

} // namespace

CatchUp CatchUpFor(int64_t k, host::Programme programme) {
    const int64_t loop = host::ProgrammeTimeline::LoopLength(programme);
    const int64_t steps = k % loop;
    const auto n = static_cast<int32_t>(steps + 1);
    const int32_t reset = programme == host::Programme::Cycling
                              ? LastResetAtOrBefore(programme::CyclingProgramme, n)
                              : LastResetAtOrBefore(programme::PaletteProgramme, n);
    // reset counts from 1, first_drawn from 0. With a loop of 900, k = 1810 gives steps 10 and n
    // 11; a last reset at 6 leaves frames 0 to 4 undrawn and draws 5 to 9.
    return {steps, reset - 1};
}

ShowCopy::ShowCopy(std::unique_ptr<host::PluginModule> module)
    : module_(std::move(module)),
      driver_(module_->Descriptor(), host::SampleMappingOption.fallback),
      trail_(host::TrailOption.fallback) {}

bool ShowCopy::Restart(int64_t k, const ShowShape& shape) {
    // Cleared before Follow can refuse: shape_ is the new shape by then, and an old next_ would
    // let a later Draw take the show for ready.
    next_ = -1;
    shape_ = shape;
    driver_.Start();
    trail_ = host::FrameTrail(shape.settings.trail, shape.empty);
    if (!driver_.Follow(shape.settings, &trail_)) {
        return false;
    }
    const int32_t pitch = host::BufferPitch(shape.width);
    buffer_.assign(static_cast<size_t>(pitch) * static_cast<size_t>(shape.height), shape.empty);
    scratch_.assign(static_cast<size_t>(pitch) * StepRows, 0);
    const std::array<float, host::RecordSamples> silence{};
    const CatchUp catch_up = CatchUpFor(k, shape.settings.programme);
    for (int64_t i = 0; i < catch_up.steps; ++i) {
        LumoraPixel* pixels = i < catch_up.first_drawn ? nullptr : scratch_.data();
        driver_.Draw(silence, silence, pixels, shape.width, StepRows, pitch);
    }
    caught_up_ += catch_up.steps;
    next_ = k;
    return true;
}

std::optional<host::FrameMarks> ShowCopy::Marks() const {
    if (next_ < 0 || shape_.settings.trail != host::Trail::Clear) {
        return std::nullopt;
    }
    return driver_.Marks(shape_.width, shape_.height);
}

bool ShowCopy::DrawBetween(int64_t k, SoundLog& log) {
    // Every window is fetched before the first is drawn, so a missing one returns with the driver
    // and trail unmoved.
    std::vector<TraceWindow> between(static_cast<size_t>(k - next_));
    for (int64_t j = next_; j < k; ++j) {
        if (!log.Kept(j, between[static_cast<size_t>(j - next_)])) {
            return false;
        }
    }
    for (const TraceWindow& window : between) {
        driver_.Draw(trail_, window.upper, window.lower, buffer_, shape_.width, shape_.height);
    }
    next_ = k;
    return true;
}

bool ShowCopy::Draw(int64_t k, const ShowShape& shape, std::span<const float> upper,
                    std::span<const float> lower, SoundLog* log) {
    const bool same = shape == shape_ && next_ >= 0;
    // The longest gap tried is 63: next_ to k are then 64 frames, one for each slot of the log.
    const bool near = same && log != nullptr && next_ < k && k - next_ < SoundLog::Frames;
    if ((!same || next_ != k) && !(near && DrawBetween(k, *log)) && !Restart(k, shape)) {
        return false;
    }
    driver_.Draw(trail_, upper, lower, buffer_, shape.width, shape.height);
    next_ = k + 1;
    return true;
}

} // namespace lumora::mlt
