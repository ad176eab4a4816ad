/*
 * Saves a picture as a PNG under the first unused number in a directory. WriteScreenshot packs the
 * rows, asks FreeName for a name, writes to a temporary path and commits last, so Commit is
 * reached only if WritePng did not throw.
 */
#include "player/screenshot.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "base/host_error.h"
#include "output/atomic_output.h"
#include "output/png_io.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

constexpr int MaxScreenshots = 9999;

fs::path FreeName(const fs::path& dir) {
    std::error_code ec;
    for (int n = 1; n <= MaxScreenshots; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "lumora-%04d.png", n);
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        if (!fs::exists(fs::symlink_status(dir / name, ec))) {
            return dir / name;
        }
    }
    throw HostError("no free screenshot name left in " + dir.string());
}

} // namespace

fs::path WriteScreenshot(const fs::path& dir, const LumoraPixel* pixels, int32_t pitch,
                         PixelSize size) {
    // WritePng is given no pitch, so the rows must lie end to end: with width 320 and pitch 384,
    // row 2 moves from pixel 768 to pixel 640.
    std::vector<LumoraPixel> packed(static_cast<size_t>(size.width) *
                                    static_cast<size_t>(size.height));
    for (int32_t y = 0; y < size.height; ++y) {
        const LumoraPixel* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        std::copy(row, row + size.width,
                  packed.begin() + static_cast<std::ptrdiff_t>(y) * size.width);
    }
    AtomicOutput output(FreeName(dir), false);
    WritePng(output.TempPath(), size.width, size.height, packed);
    output.Commit();
    return output.FinalPath();
}

} // namespace lumora::host
