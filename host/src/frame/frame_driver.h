// The show as every front end drives it (render, stream, play, the GStreamer element, the OBS
// source): started and kept in step with what the front end's settings ask (the samples'
// mapping, the programme, the trail), each frame drawn from its samples through the trail, and
// the frame handed to the outputs with the places where it changed. A front end keeps what is
// its own: its clock, its buffers and their trail, its negotiation.
//
// The calling thread's floating-point environment is the caller's after every call: ResetShow
// leaves the show's mode set on the thread that calls it, and the driver gives the caller's
// back (DrawFrame sets the show's mode for itself and restores the caller's). Every call into
// the module comes from the thread that calls Start, Follow, Toggle and Draw, one at a time.
#pragma once

#include <cstdint>
#include <span>

#include "frame/frame_marks.h"
#include "frame/frame_step.h"
#include "frame/picture_changes.h"
#include "frame/programme_timeline.h"
#include "frame/sample_mapping.h"
#include "frame/trail.h"
#include "frame/value_names.h"
#include "lumora/plugin.h"

namespace lumora::host {

// What a front end's settings ask of the show; the driver catches up before a frame.
struct ShowSettings {
    SampleMapping mapping = SampleMappingOption.fallback;
    Programme programme = ProgrammeOption.fallback;
    Trail trail = TrailOption.fallback;
};

class FrameDriver {
  public:
    FrameDriver(const PluginDescriptor& plugin, SampleMapping mapping);

    // ResetShow, the calling thread's floating-point environment kept; the programme timeline
    // restarts with the cycling programme.
    void Start();
    bool Started() const { return started_; }
    // ToggleMode when the module exports it, and the programme timeline with it.
    void Toggle();
    bool CanToggle() const { return step_.CanToggle(); }
    // The programme the show runs.
    Programme Shown() const { return shown_; }

    // Brings the show where settings ask before a frame: the samples' mapping, started when it
    // was not, the programme chosen, and the trail's kind when trail is given. False when that
    // programme cannot be shown: the module exports no ToggleMode (the rest is done).
    bool Follow(const ShowSettings& settings, FrameTrail* trail);

    // In place: the one buffer (rows of BufferPitch(width) pixels, holding the frame before)
    // made ready by the trail, drawn, and the trail told what was drawn. Answers the programme
    // frame it drew.
    ProgrammeFrame Draw(FrameTrail& trail, std::span<const float> upper,
                        std::span<const float> lower, std::span<LumoraPixel> buffer, int32_t width,
                        int32_t height);
    // Handed on, the drawing side: next made ready from the frame before's buffer (empty for
    // the first frame) by the trail, then drawn. The outputs' side is HandOut.
    ProgrammeFrame Draw(const FrameTrail& trail, std::span<const LumoraPixel> previous,
                        std::span<LumoraPixel> next, std::span<const float> upper,
                        std::span<const float> lower, int32_t width, int32_t height);
    // Into a buffer of rows of pitch pixels (at least BufferPitch(width)) that the front end has
    // made ready itself.
    ProgrammeFrame Draw(std::span<const float> upper, std::span<const float> lower,
                        LumoraPixel* buffer, int32_t width, int32_t height, int32_t pitch);

    // The record the last Draw handed the module, and where that frame may have drawn.
    const HostSampleRecord& Record() const { return step_.Record(); }
    FrameMarks Marks(int32_t width, int32_t height) const { return {Record(), width, height}; }

  private:
    FrameStep step_;
    bool started_ = false;
    Programme shown_ = Programme::Cycling;
};

// Handed on, the outputs' side of one frame drawn with marks: write(changes) gives the outputs the
// picture in drawn, with where it can differ from the frame before's (null: anywhere, and
// always unless find_changes), then a Clear buffer goes back empty. The trail is the one the
// drawing side prepares with; this side touches only its own part of it.
template <typename Write>
void HandOut(FrameTrail& trail, std::span<LumoraPixel> drawn, const FrameMarks& marks,
             bool find_changes, Write&& write) {
    PictureChanges changes;
    const bool known = find_changes && trail.FindChanges(drawn, marks.width, &marks);
    if (known) {
        changes = {trail.Before(), trail.Now()};
    }
    write(known ? &changes : nullptr);
    trail.Return(drawn, &marks);
}

} // namespace lumora::host
