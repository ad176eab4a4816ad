// The words of an option whose value is one of a few enumerators: one table per enumeration
// serves both the parsing of the word and the help text's default.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace lumora::host {

template <class Enum> struct EnumName {
    Enum value;
    std::string_view name;
};

template <class Enum>
std::optional<Enum> EnumFromName(std::span<const EnumName<Enum>> names, std::string_view name) {
    for (const EnumName<Enum>& entry : names) {
        if (entry.name == name) {
            return entry.value;
        }
    }
    return std::nullopt;
}

// The first name the table gives the value (empty when it gives none).
template <class Enum> std::string_view NameOf(std::span<const EnumName<Enum>> names, Enum value) {
    for (const EnumName<Enum>& entry : names) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    return {};
}

} // namespace lumora::host
