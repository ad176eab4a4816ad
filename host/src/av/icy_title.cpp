/*
 * Extracts readable text from the raw bytes of a radio station's metadata and response headers.
 * The value's bounds are found on the raw bytes; the piece cut out then goes through IcyText to
 * become UTF-8 and through Cleaned to lose control characters and outer spaces. SplitStreamTitle
 * is a separate step for a title already in that form. Nothing here keeps state between calls.
 */
#include "av/icy_title.h"

#include <cctype>
#include <cstddef>
#include <cstdint>

#include "base/utf8.h"

namespace lumora::host {

namespace {

constexpr std::string_view TitleKey = "StreamTitle='";

// Control characters dropped (a tab or line break becomes a space), spaces at either end
// trimmed.
std::string Cleaned(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte == '\t' || byte == '\n' || byte == '\r') {
            out += ' ';
        } else if (byte >= 0x20 && byte != 0x7F) {
            // Bytes from 0x80 up pass unchanged, which keeps multi-byte UTF-8 characters whole.
            out += c;
        }
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Whether what follows a value's closing `';` is the block's end (zero padding, spaces) or the
// next `Key=`.
bool EndsValue(std::string_view rest) {
    size_t i = 0;
    while (i < rest.size() &&
           (rest[i] == '\0' || rest[i] == ' ' || rest[i] == '\r' || rest[i] == '\n')) {
        ++i;
    }
    if (i == rest.size()) {
        return true;
    }
    size_t key = i;
    while (key < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[key])) != 0 ||
                                 rest[key] == '_' || rest[key] == '-')) {
        ++key;
    }
    // At least one key character must stand before the '=', so a bare "=" after the quote does not
    // end the value.
    return key > i && key < rest.size() && rest[key] == '=';
}

} // namespace

std::string IcyText(std::string_view bytes) {
    if (IsUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // A Latin-1 byte is its own code point, so two UTF-8 bytes hold it: 0xE9 gives 0xC0 |
            // 3 = 0xC3, then 0x80 | 0x29 = 0xA9. This is also why twice the input's size is
            // reserved.
            out += static_cast<char>(0xC0U | (byte >> 6U));
            out += static_cast<char>(0x80U | (byte & 0x3FU));
        }
    }
    return out;
}

std::optional<std::string> IcyStreamTitle(std::string_view metadata) {
    const size_t key = metadata.find(TitleKey);
    if (key == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rest = metadata.substr(key + TitleKey.size());
    // The value ends at the first `';` that ends the block or starts the next pair; a block cut
    // short without its `';` ends at its last quote, or at its end.
    size_t end = std::string_view::npos;
    // With A';B';StreamUrl=''; the first match is followed by B and a quote, not by a key and '=',
    // so the search goes on; the second is followed by StreamUrl= and ends the value as A';B.
    for (size_t at = rest.find("';"); at != std::string_view::npos; at = rest.find("';", at + 1)) {
        if (EndsValue(rest.substr(at + 2))) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos) {
        // The padding is cut off first, so that zero bytes are not taken into the value. When
        // there is none, npos makes substr keep the whole rest.
        const size_t padding = rest.find('\0');
        const std::string_view body = rest.substr(0, padding);
        const size_t quote = body.rfind('\'');
        end = quote == std::string_view::npos ? body.size() : quote;
    }
    return Cleaned(IcyText(rest.substr(0, end)));
}

std::string IcyStationName(std::string_view headers) {
    constexpr std::string_view NameKey = "icy-name:";
    size_t line = 0;
    while (line < headers.size()) {
        size_t next = headers.find('\n', line);
        if (next == std::string_view::npos) {
            next = headers.size();
        }
        // A line ending in CR LF keeps its CR here; Cleaned turns it into a space and trims it.
        const std::string_view text = headers.substr(line, next - line);
        if (text.size() >= NameKey.size()) {
            bool same = true;
            for (size_t i = 0; i < NameKey.size() && same; ++i) {
                // Header names match in any case, but only the header's side is lowered, so
                // NameKey must stay in lower case.
                same = std::tolower(static_cast<unsigned char>(text[i])) == NameKey[i];
            }
            if (same) {
                return Cleaned(IcyText(text.substr(NameKey.size())));
            }
        }
        line = next + 1;
    }
    return {};
}

// Only the first separator counts: "A - B - C" gives artist "A" and title "B - C". A hyphen
// without a space on both sides, as in "A-B", does not split.
NowPlaying SplitStreamTitle(std::string_view stream_title) {
    const size_t dash = stream_title.find(" - ");
    if (dash == std::string_view::npos) {
        return {{}, Cleaned(std::string(stream_title))};
    }
    return {Cleaned(std::string(stream_title.substr(0, dash))),
            Cleaned(std::string(stream_title.substr(dash + 3)))};
}

} // namespace lumora::host
