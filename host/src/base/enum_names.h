// The words of an option whose value is one of a few enumerators: one table per enumeration,
// each value with its word and what it does, and beside it the value taken where nobody chose
// one. The parsing of the word, the help text and its default, and every other front end that
// offers the same choice (the GStreamer element, the completions) read the same table.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumora::host {

template <class Enum> struct EnumName {
    Enum value;
    std::string_view name;
    // What the value does, a few words without a capital or a full stop; may be empty.
    std::string_view help = {};
};

// An option's table: every name and help is a string literal, so data() ends in a NUL.
template <class Enum> struct EnumOption {
    std::string_view name; // the option's word without "--"; the element's property name
    std::string_view help; // what the option chooses, capitalised, without a full stop
    std::span<const EnumName<Enum>> values;
    Enum fallback; // the value taken where nobody chose one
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

// The first entry the table gives the value (nullptr when it gives none).
template <class Enum>
const EnumName<Enum>* EntryOf(std::span<const EnumName<Enum>> names, Enum value) {
    for (const EnumName<Enum>& entry : names) {
        if (entry.value == value) {
            return &entry;
        }
    }
    return nullptr;
}

// The first name the table gives the value (empty when it gives none).
template <class Enum> std::string_view NameOf(std::span<const EnumName<Enum>> names, Enum value) {
    const EnumName<Enum>* entry = EntryOf<Enum>(names, value);
    return entry != nullptr ? entry->name : std::string_view();
}

// Whether the entry is the first the table gives its value (a later one is another word for it).
template <class Enum>
bool IsFirstName(std::span<const EnumName<Enum>> names, const EnumName<Enum>& entry) {
    return EntryOf<Enum>(names, entry.value) == &entry;
}

// "clear, keep or fade": the first name of each value, as a sentence lists them; with_help adds
// what each does, "clear (black before every frame), keep (...) or fade (...)".
template <class Enum>
std::string NamesText(std::span<const EnumName<Enum>> names, bool with_help = false) {
    std::string text;
    size_t left = 0;
    for (const EnumName<Enum>& entry : names) {
        left += IsFirstName(names, entry) ? 1 : 0;
    }
    for (const EnumName<Enum>& entry : names) {
        if (!IsFirstName(names, entry)) {
            continue;
        }
        if (!text.empty()) {
            text += left == 1 ? " or " : ", ";
        }
        --left;
        text += entry.name;
        if (with_help && !entry.help.empty()) {
            text += " (";
            text += entry.help;
            text += ")";
        }
    }
    return text;
}

} // namespace lumora::host
