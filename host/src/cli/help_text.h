// Pieces of the help text that every subcommand shares: an option's default in brackets, numbers
// and rates as the user types them.
#pragma once

#include <cstdio>
#include <string>

#include "base/enum_names.h"
#include "frame/frame_rate.h"

namespace lumora::host {

inline std::string WithDefault(const std::string& help, const std::string& value) {
    return help + " [" + value + "]";
}

// How an option's help lists its values: each word with what it does, or the words alone.
enum class ValuesShown { WithHelp, WordsOnly };

// The help of an option with a table: "What happens ...: clear (black ...), keep (...) or fade
// (...)", then note, then the value taken where none is given, as [clear].
template <class Enum>
std::string ChoiceHelp(const EnumOption<Enum>& option, Enum fallback, ValuesShown shown,
                       const std::string& note = {}) {
    return WithDefault(std::string(option.help) + ": " +
                           NamesText(option.values, shown == ValuesShown::WithHelp) + note,
                       std::string(NameOf(option.values, fallback)));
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
