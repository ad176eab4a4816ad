// The sizes video sites and phones ask for, by name, beside WIDTHxHEIGHT.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumora::host {

struct NamedSize {
    const char* name;
    int32_t width;
    int32_t height;
    const char* shape;
};

inline constexpr NamedSize NamedSizes[] = {
    {"720p", 1280, 720, "16:9"}, {"1080p", 1920, 1080, "16:9"}, {"1440p", 2560, 1440, "16:9"},
    {"4k", 3840, 2160, "16:9"},  {"square", 1080, 1080, "1:1"}, {"vertical", 1080, 1920, "9:16"},
};

// The size of that name (letters in any case), or none.
std::optional<NamedSize> FindNamedSize(std::string_view name);

// A named size is the video's: with --scale N the plug-in draws it divided by N, which must
// leave whole pixels. Does nothing for WIDTHxHEIGHT (the plug-in's own size). Throws HostError.
void DivideNamedSize(std::string_view text, int32_t scale, int32_t& width, int32_t& height);

// "720p (1280x720), 1080p (1920x1080), ..." for the help text.
std::string NamedSizesText();

} // namespace lumora::host
