#include "programme.h"

namespace lumora {

// A frame that no segment covers draws nothing; the one at the loop's length also ends the
// loop, so the next frame is frame 1.
FramePlan StepCyclingProgramme(ShowState& show, int32_t n) {
    const programme::CyclingSegment* segment = programme::SegmentAt(programme::CyclingProgramme, n);
    if (segment == nullptr) {
        if (n >= programme::CyclingLoopLength) {
            show.FrameCounter = 0;
        }
        return {};
    }
    if (n == segment->First) {
        RunSegmentReset(show, segment->Reset);
    }
    return {segment->Draws, segment->Colours};
}

} // namespace lumora
