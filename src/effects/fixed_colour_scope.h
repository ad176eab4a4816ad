// Both traces in colours the caller gives as six whole channel values.
#pragma once

#include <cstdint>

#include "frame.h"
#include "programme_tables.h"

namespace lumora {

// The programmes' tables write the colours in this form; the effect takes them as written.
using programme::FixedColours;

void DrawFixedColourScope(const Frame& frame, const FixedColours& colours);

} // namespace lumora
