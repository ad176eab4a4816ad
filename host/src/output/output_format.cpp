/*
 * Maps format names and output paths to an OutputFormat, and expands numbered file names. The name
 * lookups and the texts for messages read the header's tables, so a new entry there reaches them
 * without a change here. HasFramePattern and FramePath share one parser, FindConversion, so a
 * pattern that the check accepts is one that the expansion can use.
 */
#include "output/output_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/host_error.h"

namespace lumora::host {

namespace {

// Where the conversion sits in the pattern: begin is at its percent sign, end is one past its d,
// so the text around it is [0, begin) and [end, size).
struct Conversion {
    size_t begin = 0;
    size_t end = 0;
    bool zero = false;
    int width = 0;
};

// Finds the one number conversion; false when there is none, throws when it is malformed.
bool FindConversion(const std::string& pattern, Conversion& found) {
    bool have = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            continue;
        }
        // An escaped percent sign: both characters are skipped, so %%d is literal text and no
        // conversion.
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        Conversion c;
        c.begin = i;
        size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '0') {
            c.zero = true;
            ++j;
        }
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) != 0) {
            c.width = c.width * 10 + (pattern[j] - '0');
            // Checked after each digit, so a long run of digits throws long before the int could
            // overflow.
            if (c.width > 18) {
                throw HostError("frame-number width too large in " + pattern);
            }
            ++j;
        }
        if (j >= pattern.size() || pattern[j] != 'd') {
            throw HostError("bad frame-number pattern in " + pattern + " (use %d or %05d)");
        }
        // Parsing goes on after the first conversion to catch a second one, which would leave the
        // number's place ambiguous.
        if (have) {
            throw HostError("more than one frame number in " + pattern);
        }
        c.end = j + 1;
        found = c;
        have = true;
        i = j;
    }
    return have;
}

// Turns each %% into one percent sign. FramePath calls it after FindConversion has thrown for any
// stray percent sign, so only pairs arrive here.
std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
        }
    }
    return out;
}

} // namespace

std::optional<OutputFormat> FormatFromName(std::string_view name) {
    return EnumFromName<OutputFormat>(FormatNames, name);
}

OutputFormat FormatFromPath(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // substr(1) drops the dot and would throw on an empty extension. A name ending in .null is no
    // output type and falls through to the error.
    if (!ext.empty()) {
        if (const auto format = FormatFromName(ext.substr(1));
            format && *format != OutputFormat::Null) {
            if (*format == OutputFormat::PngSequence && !HasFramePattern(path)) {
                throw HostError("output " + path +
                                " is one PNG: a PNG sequence needs a frame number, like "
                                "frames/%05d.png (for one picture of each segment use --sheet)");
            }
            return *format;
        }
    }
    throw HostError("unknown output type: " + path + " (use " + OutputNamesText(", ") +
                    " or -f null)");
}

std::string OutputNamesText(std::string_view between) {
    std::string text;
    for (const EnumName<OutputFormat>& entry : FormatNames) {
        // Null writes no file, and a second name such as matroska would list its format twice.
        if (entry.value == OutputFormat::Null || !IsFirstName<OutputFormat>(FormatNames, entry)) {
            continue;
        }
        text += text.empty() ? "" : between;
        text += entry.value == OutputFormat::PngSequence ? "frames/%05d." : ".";
        text += entry.name;
    }
    return text;
}

bool CarriesAlpha(OutputFormat format) {
    return std::find(std::begin(AlphaFormats), std::end(AlphaFormats), format) !=
           std::end(AlphaFormats);
}

std::string AlphaFormatsText() {
    std::string text;
    for (size_t i = 0; i < std::size(AlphaFormats); ++i) {
        if (i > 0) {
            // With three formats, the second follows a comma and the last follows "or".
            text += i + 1 == std::size(AlphaFormats) ? " or " : ", ";
        }
        text += NameOf<OutputFormat>(FormatNames, AlphaFormats[i]);
    }
    return text;
}

bool HasFramePattern(const std::string& pattern) {
    Conversion c;
    return FindConversion(pattern, c);
}

std::string FramePath(const std::string& pattern, long long number) {
    Conversion c;
    if (!FindConversion(pattern, c)) {
        throw HostError("no frame number (%d) in " + pattern);
    }
    std::string digits = std::to_string(number);
    // The width is a minimum: %3d turns 42 into a space and 42, while %02d leaves 123 whole.
    if (static_cast<int>(digits.size()) < c.width) {
        digits.insert(0, static_cast<size_t>(c.width) - digits.size(), c.zero ? '0' : ' ');
    }
    return Unescape(std::string_view(pattern).substr(0, c.begin)) + digits +
           Unescape(std::string_view(pattern).substr(c.end));
}

} // namespace lumora::host
