#pragma once

#include <span>

#include "lumora/plugin.h"
#include "render_plan.h"

namespace lumora::host {

// Prepares the buffer for the next DrawFrame as the trail asks.
void ApplyTrail(Trail trail, std::span<LumoraPixel> buffer);

bool ParseTrail(std::string_view name, Trail& trail);

} // namespace lumora::host
