// The host's own count of where the show stands, kept from its DrawFrame and ToggleMode calls
// alone: each programme's loop starts over after its last frame, and ToggleMode keeps the count.
// The loop lengths come from the programmes' tables, the same ones the show steps through. The
// contact sheet uses the count to pick a frame from each segment.
#pragma once

#include <cstdint>

#include "programme_tables.h"

namespace lumora::host {

enum class Programme { Cycling, Palette };

struct ProgrammeFrame {
    Programme programme;
    int32_t number; // the frame number the DrawFrame call just drew, 1-based
};

class ProgrammeTimeline {
  public:
    static constexpr int32_t LoopLength(Programme running) {
        return running == Programme::Cycling ? programme::CyclingLoopLength
                                             : programme::PaletteLoopLength;
    }

    void Toggle() { mode_ = mode_ == Programme::Cycling ? Programme::Palette : Programme::Cycling; }

    // Call once per DrawFrame, after it.
    ProgrammeFrame Advance() {
        counter_ += 1;
        const ProgrammeFrame drawn{mode_, counter_};
        if (counter_ >= LoopLength(mode_)) {
            counter_ = 0;
        }
        return drawn;
    }

  private:
    int32_t counter_ = 0;
    Programme mode_ = Programme::Cycling;
};

} // namespace lumora::host
