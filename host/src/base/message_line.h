// A message as one line: the words a user typed (a file name, an option's value) may hold line
// breaks or other control characters, which would break the one line every message is. They are
// written as escapes instead (\n, \r, \t, \xHH); the rest is kept byte for byte, so doing it twice
// changes nothing more.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace lumora::host {

inline std::string MessageLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            line += escape;
        }
    }
    return line;
}

} // namespace lumora::host
