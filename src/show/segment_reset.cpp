/*
 * Turns the reset named in a programme's table into the matching call on the show; None keeps
 * whatever the earlier frames left.
 */
#include "programme.h"

namespace lumora {

void RunSegmentReset(ShowState& show, programme::SegmentReset reset) {
    switch (reset) {
    case programme::SegmentReset::None:
        break;
    case programme::SegmentReset::Gradient:
        ResetGradient(show);
        break;
    case programme::SegmentReset::HueCycle:
        ResetHueCycle(show);
        break;
    case programme::SegmentReset::Pulse:
        ResetPulse(show);
        break;
    }
}

} // namespace lumora
