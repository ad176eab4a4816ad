// What the Lumora module draws for the signal source's sound, called directly through the host's
// own loader and frame step, as lumora render draws it: the OBS source's pictures are checked
// against these.
#pragma once

#include "test_host.h"

#include "frame/frame_step.h"
#include "module/module_loader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::obs_test {

// A frame's record: the RecordSamples samples of each channel that end at its time.
struct FrameSamples {
    std::vector<float> upper;
    std::vector<float> lower;
};
// The signal's samples [end - RecordSamples, end), silent before its first sample.
FrameSamples SignalRecord(int64_t end);
// Silence: every sample 0.
FrameSamples SilentFrameSamples();
// How many of the signal's samples, the first stamped at start, lie before time_ns.
int64_t SignalEnd(uint64_t start, uint64_t time_ns);

// The background under the traces: opaque black, or transparent (alpha 0).
enum class Background { Black, Transparent };

class ExpectedShow {
  public:
    ExpectedShow(const std::string& lumora_module, int width, int height);

    // The frame number of the cycling programme, from ResetShow with trail clear and the same
    // record every frame, whose picture equals got (0 when none of the loop's frames does). An
    // undrawn pixel must be opaque black, or have alpha 0 over a transparent background; a drawn
    // one must be the module's colour, opaque. A frame that the module draws the same from
    // silence is passed over (unless samples is silence): it does not show the record.
    int MatchCycling(const Picture& got, const FrameSamples& samples,
                     Background background = Background::Black);
    // After a MatchCycling that found none: the frame closest to the picture, and by how many
    // pixels it differs (0 and 0 when nothing was drawn or the size differs).
    std::string Closest() const {
        return "closest frame " + std::to_string(closest_frame_) + ", " +
               std::to_string(closest_differing_) + " pixels differ";
    }
    // How many pixels of got the frame drew (those not undrawn as above).
    static int DrawnPixels(const Picture& got, Background background);

  private:
    host::PluginModule module_;
    int width_;
    int height_;
    int closest_frame_ = 0;
    int closest_differing_ = 0;
};

} // namespace lumora::obs_test
