/*
 * Reads sizes, frame rates and times from the words as typed and throws HostError for what does
 * not fit. ParseDouble and ParseInt accept a text only when the number fills it, and the public
 * functions add the ranges. ParseTimes and ParseLength both build on ParseTime, so they share its
 * forms and its upper limit.
 */
#include "cli/option_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/host_error.h"
#include "cli/help_text.h"
#include "cli/named_sizes.h"
#include "frame/frame_buffer.h"

namespace lumora::host {

namespace {

bool ParseDouble(std::string_view text, double& value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan"; isfinite refuses them. value may have been changed
    // even when the answer is false.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

bool ParseInt(std::string_view text, int64_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

} // namespace

void ParseSize(const std::string& text, int32_t& width, int32_t& height) {
    // A name sets the size directly and does not pass through the range check below.
    if (const std::optional<NamedSize> named = FindNamedSize(text)) {
        width = named->width;
        height = named->height;
        return;
    }
    const size_t x = text.find_first_of("xX");
    int64_t w = 0;
    int64_t h = 0;
    // The text is split at the first x only, so in "640x480x2" the second part is "480x2", which
    // is no integer and is refused.
    if (x == std::string::npos || !ParseInt(std::string_view(text).substr(0, x), w) ||
        !ParseInt(std::string_view(text).substr(x + 1), h)) {
        throw HostError("--size " + text + ": expected WIDTHxHEIGHT, like 640x480, or one of " +
                        NamedSizesText());
    }
    // The range is checked on the 64-bit values, before they are narrowed, so a huge number cannot
    // wrap round into a valid size.
    if (!IsPictureSize(w, h)) {
        throw HostError("--size " + text + ": width must be " + std::to_string(MinPictureWidth) +
                        ".." + std::to_string(MaxPictureSide) + " and height " +
                        std::to_string(MinPictureHeight) + ".." + std::to_string(MaxPictureSide));
    }
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
}

FrameRate ParseFrameRate(const std::string& text) {
    FrameRate rate;
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        // A ratio is kept as typed, not reduced: 60/2 stays 60 over 2. Both parts must be at least
        // 1, which also keeps the division in the rate from meeting a zero.
        if (!ParseInt(std::string_view(text).substr(0, slash), rate.num) ||
            !ParseInt(std::string_view(text).substr(slash + 1), rate.den) || rate.num < 1 ||
            rate.den < 1) {
            throw HostError("--fps " + text + ": expected a rate like 60, 29.97 or 30000/1001");
        }
    } else {
        double value = 0;
        if (!ParseDouble(text, value)) {
            throw HostError("--fps " + text + ": expected a rate like 60, 29.97 or 30000/1001");
        }
        // Kept within reach of a 64-bit count of thousandths; the range is checked below.
        value = std::clamp(value, 0.0, 1e6);
        // A decimal rate is rounded to thousandths, so 29.97 becomes 29970/1000 and not
        // 30000/1001, which has to be typed as a ratio.
        rate.num = std::llround(value * 1000);
        rate.den = 1000;
        // 1000 has no prime factors but 2 and 5, so dividing by these gives lowest terms:
        // 29970/1000 becomes 2997/100, and 60000/1000 becomes 60/1.
        for (int64_t d : {2, 5}) {
            while (rate.den % d == 0 && rate.num % d == 0) {
                rate.num /= d;
                rate.den /= d;
            }
        }
    }
    if (rate.Value() < MinFrameRate || rate.Value() > MaxFrameRate) {
        throw HostError("--fps " + text + ": the rate must lie between " +
                        NumberText(MinFrameRate) + " and " + NumberText(MaxFrameRate));
    }
    return rate;
}

double ParseTime(const std::string& text) {
    double total = 0;
    size_t from = 0;
    int parts = 0;
    while (true) {
        const size_t colon = text.find(':', from);
        const std::string_view part =
            std::string_view(text).substr(from, colon == std::string::npos ? colon : colon - from);
        double value = 0;
        // At most three parts, and each after the first must be under 60: "90:00" is 5400 seconds,
        // but "1:75" is refused. An empty part, as in "1:", fails in ParseDouble.
        if (!ParseDouble(part, value) || value < 0 || ++parts > 3 || (parts > 1 && value >= 60)) {
            throw HostError("bad time " + text + ": expected seconds (12.5), m:ss or h:mm:ss");
        }
        // Each further part moves the earlier ones up by a factor of 60: 1:02:03.5 runs through 1
        // and 62 to 3723.5.
        total = total * 60 + value;
        if (total > static_cast<double>(MaxTime)) {
            throw HostError("bad time " + text + ": at most " + std::to_string(MaxTime) +
                            " seconds");
        }
        if (colon == std::string::npos) {
            return total;
        }
        from = colon + 1;
    }
}

std::vector<double> ParseTimes(const std::string& text) {
    std::vector<double> times;
    size_t from = 0;
    // from equals the size after a trailing comma, so one more, empty time is read and refused by
    // ParseTime; an empty text fails the same way. The times keep the order typed, with repeats.
    while (from <= text.size()) {
        const size_t comma = text.find(',', from);
        times.push_back(
            ParseTime(text.substr(from, comma == std::string::npos ? comma : comma - from)));
        if (comma == std::string::npos) {
            break;
        }
        from = comma + 1;
    }
    return times;
}

double ParseLength(const std::string& option, const std::string& text) {
    const double seconds = ParseTime(text);
    // ParseTime refuses negative times but accepts 0, so 0 is what this catches.
    if (seconds <= 0) {
        throw HostError(option + " " + text + ": must be more than 0");
    }
    return seconds;
}

} // namespace lumora::host
