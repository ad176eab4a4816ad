#include "show/programme.h"

namespace lumora {

namespace {

constexpr FixedColours YellowOverGreen{400, 400, 80, 80, 400, 80};
constexpr FixedColours WhiteOverLightBlue{260, 260, 260, 0, 200, 400};

bool Within(int32_t n, int32_t first, int32_t last) {
    return n >= first && n <= last;
}

} // namespace

// Five segments, each opened by its reset and followed by a blank frame:
// gradient 1..199, yellow over green 201..299, hue cycle 301..499, white over light blue
// 501..699, pulse 701..899; frames 200, 300, 500, 700 and 900 draw nothing.
FramePlan StepCyclingProgramme(ShowState& show, int32_t n) {
    switch (n) {
    case 1:
        ResetGradient(show);
        break;
    case 201:
    case 301:
    case 501:
        ResetHueCycle(show);
        break;
    case 701:
        ResetPulse(show);
        break;
    default:
        break;
    }
    if (Within(n, 1, 199)) {
        return {Effect::Gradient};
    }
    if (Within(n, 201, 299)) {
        return {Effect::FixedColour, YellowOverGreen};
    }
    if (Within(n, 301, 499)) {
        return {Effect::HueCycle};
    }
    if (Within(n, 501, 699)) {
        return {Effect::FixedColour, WhiteOverLightBlue};
    }
    if (Within(n, 701, 899)) {
        return {Effect::Pulse};
    }
    if (n >= 900) {
        show.FrameCounter = 0;
    }
    return {};
}

} // namespace lumora
