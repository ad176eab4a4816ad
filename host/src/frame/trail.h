// What the host does to its buffer before each DrawFrame; the plug-in never clears it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "lumora/plugin.h"

namespace lumora::host {

enum class Trail {
    Clear, // black before every frame: each picture shows only that frame's traces
    Keep,  // nothing: traces pile up and frames that draw nothing hold the last picture
    Fade,  // every pixel darkened to 3/4: the traces leave short fading trails
};

// Prepares the buffer for the next DrawFrame as the trail asks.
void ApplyTrail(Trail trail, std::span<LumoraPixel> buffer);
// The same from the buffer of the frame before into another one of the same size (or the same
// one): the drawing can then hand the previous buffer on without copying it first.
void ApplyTrail(Trail trail, std::span<const LumoraPixel> previous, std::span<LumoraPixel> next);

// The option's words: clear, keep, fade.
std::optional<Trail> TrailFromName(std::string_view name);
std::string_view TrailName(Trail trail);

} // namespace lumora::host
