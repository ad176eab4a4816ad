/*
 * Looks up picture sizes by name in the NamedSizes table, divides them for a scaled render and
 * lists them for the help. DivideNamedSize repeats the lookup on the typed text, since a width and
 * height alone do not tell whether a name was given.
 */
#include "cli/named_sizes.h"

#include <algorithm>
#include <cctype>

#include "base/host_error.h"

namespace lumora::host {

std::optional<NamedSize> FindNamedSize(std::string_view name) {
    for (const NamedSize& size : NamedSizes) {
        const std::string_view known = size.name;
        // The lengths are compared first because std::equal reads as many characters of name as
        // known has.
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                // tolower is undefined for negative values, which a plain char can hold.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return size;
        }
    }
    return std::nullopt;
}

// scale must not be 0, as it is used as a divisor. "1080p" at scale 3 gives 640x360; at scale 16
// it is refused, because 1080 / 16 is 67.5. Width and height are untouched on a throw.
void DivideNamedSize(std::string_view text, int32_t scale, int32_t& width, int32_t& height) {
    const std::optional<NamedSize> named = FindNamedSize(text);
    if (!named || scale == 1) {
        return;
    }
    if (named->width % scale != 0 || named->height % scale != 0) {
        throw HostError("--size " + std::string(text) + " (" + std::to_string(named->width) + "x" +
                        std::to_string(named->height) + ") does not divide by --scale " +
                        std::to_string(scale));
    }
    width = named->width / scale;
    height = named->height / scale;
}

std::string NamedSizesText() {
    std::string text;
    for (const NamedSize& size : NamedSizes) {
        text += text.empty() ? "" : ", ";
        text += std::string(size.name) + " (" + std::to_string(size.width) + "x" +
                std::to_string(size.height) + ")";
    }
    return text;
}

} // namespace lumora::host
