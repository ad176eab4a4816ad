#include "trail.h"

#include <algorithm>

namespace lumora::host {

void ApplyTrail(Trail trail, std::span<LumoraPixel> buffer) {
    switch (trail) {
    case Trail::Clear:
        std::fill(buffer.begin(), buffer.end(), LumoraPixel{0});
        break;
    case Trail::Keep:
        break;
    case Trail::Fade:
        // 1/2 + 1/4 of each channel; the masks stop bits running into the next channel.
        for (LumoraPixel& p : buffer) {
            p = ((p >> 1) & 0x007F7F7FU) + ((p >> 2) & 0x003F3F3FU);
        }
        break;
    }
}

bool ParseTrail(std::string_view name, Trail& trail) {
    if (name == "clear") {
        trail = Trail::Clear;
    } else if (name == "keep") {
        trail = Trail::Keep;
    } else if (name == "fade") {
        trail = Trail::Fade;
    } else {
        return false;
    }
    return true;
}

} // namespace lumora::host
