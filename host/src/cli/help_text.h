// Pieces of the help text that every subcommand shares: an option's default in brackets, numbers
// and rates as the user types them.
#pragma once

#include <cstdio>
#include <string>

#include "frame/frame_rate.h"

namespace lumora::host {

inline std::string WithDefault(const std::string& help, const std::string& value) {
    return help + " [" + value + "]";
}

inline std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

inline std::string RateText(const FrameRate& rate) {
    return rate.den == 1 ? std::to_string(rate.num) : rate.Text();
}

} // namespace lumora::host
