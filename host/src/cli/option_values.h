// The values of the options that take sizes, rates and times, read from the words as typed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/enum_names.h"
#include "base/host_error.h"
#include "frame/frame_rate.h"

namespace lumora::host {

// The longest time an option takes, about 115 days: far past any sound, and small enough that a
// frame number or a sample index made from it (at any rate the options allow) fits 64 bits.
inline constexpr int64_t MaxTime = 10'000'000;
// The frames a second --fps takes.
inline constexpr double MinFrameRate = 1;
inline constexpr double MaxFrameRate = 1000;

// Each throws HostError with a one-line message naming the option's value.
// WIDTHxHEIGHT or a name of NamedSizes.
void ParseSize(const std::string& text, int32_t& width, int32_t& height);
FrameRate ParseFrameRate(const std::string& text);
double ParseTime(const std::string& text);               // seconds, m:ss or h:mm:ss
std::vector<double> ParseTimes(const std::string& text); // comma-separated times
// A time that must be more than 0, for the option named.
double ParseLength(const std::string& option, const std::string& text);

// A word of the option's table: "--trail dim: expected clear, keep or fade" for another.
template <class Enum> Enum ParseChoice(const EnumOption<Enum>& option, const std::string& text) {
    if (const std::optional<Enum> value = EnumFromName(option.values, text)) {
        return *value;
    }
    throw HostError("--" + std::string(option.name) + " " + text + ": expected " +
                    NamesText(option.values));
}

} // namespace lumora::host
