// Both traces in colours the caller gives as six whole channel values.
#pragma once

#include <cstdint>

#include "frame.h"

namespace lumora {

struct FixedColours {
    int32_t UpperRed;
    int32_t UpperGreen;
    int32_t UpperBlue;
    int32_t LowerRed;
    int32_t LowerGreen;
    int32_t LowerBlue;
};

void DrawFixedColourScope(const Frame& frame, const FixedColours& colours);

} // namespace lumora
