// The host's own count of where the show stands, kept from its DrawFrame and ToggleMode calls
// alone: the cycling programme's 900-frame loop and the palette programme's 200-frame loop both
// start over after their last frame, and ToggleMode keeps the count. The contact sheet uses it
// to pick a frame from each segment.
#pragma once

#include <cstdint>

namespace lumora::host {

enum class Programme { Cycling, Palette };

struct ProgrammeFrame {
    Programme programme;
    int32_t number; // the frame number the DrawFrame call just drew, 1-based
};

class ProgrammeTimeline {
  public:
    static constexpr int32_t CyclingLoop = 900;
    static constexpr int32_t PaletteLoop = 200;

    void Toggle() { mode_ = mode_ == Programme::Cycling ? Programme::Palette : Programme::Cycling; }

    // Call once per DrawFrame, after it.
    ProgrammeFrame Advance() {
        counter_ += 1;
        const ProgrammeFrame drawn{mode_, counter_};
        if (counter_ >= (mode_ == Programme::Cycling ? CyclingLoop : PaletteLoop)) {
            counter_ = 0;
        }
        return drawn;
    }

  private:
    int32_t counter_ = 0;
    Programme mode_ = Programme::Cycling;
};

} // namespace lumora::host
