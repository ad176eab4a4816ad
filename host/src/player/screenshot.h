// Key S: the picture as the plug-in drew it, at its own size, to the first free numbered name.
#pragma once

#include <cstdint>
#include <filesystem>

#include "lumora/plugin.h"
#include "player/picture_layout.h"

namespace lumora::host {

// Writes the picture (size.width pixels a row, rows pitch pixels apart) to lumora-NNNN.png in
// dir, under a temporary name until complete; answers the name written. Throws HostError.
std::filesystem::path WriteScreenshot(const std::filesystem::path& dir, const LumoraPixel* pixels,
                                      int32_t pitch, PixelSize size);

} // namespace lumora::host
