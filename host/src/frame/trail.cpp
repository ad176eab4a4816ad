#include "frame/trail.h"

#include <algorithm>

#include "base/enum_names.h"

namespace lumora::host {

namespace {

constexpr EnumName<Trail> TrailNames[] = {
    {Trail::Clear, "clear"},
    {Trail::Keep, "keep"},
    {Trail::Fade, "fade"},
};

} // namespace

void ApplyTrail(Trail trail, std::span<LumoraPixel> buffer) {
    ApplyTrail(trail, buffer, buffer);
}

void ApplyTrail(Trail trail, std::span<const LumoraPixel> previous, std::span<LumoraPixel> next) {
    switch (trail) {
    case Trail::Clear:
        std::fill(next.begin(), next.end(), LumoraPixel{0});
        break;
    case Trail::Keep:
        if (previous.data() != next.data()) {
            std::copy(previous.begin(), previous.end(), next.begin());
        }
        break;
    case Trail::Fade:
        // 1/2 + 1/4 of each channel; the masks stop bits running into the next channel.
        std::transform(previous.begin(), previous.end(), next.begin(), [](LumoraPixel p) {
            return ((p >> 1) & 0x007F7F7FU) + ((p >> 2) & 0x003F3F3FU);
        });
        break;
    }
}

std::optional<Trail> TrailFromName(std::string_view name) {
    return EnumFromName<Trail>(TrailNames, name);
}

std::string_view TrailName(Trail trail) {
    return NameOf<Trail>(TrailNames, trail);
}

} // namespace lumora::host
