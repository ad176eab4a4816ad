/*
 * Tells the kind of stream target from how the output is written, and writes bit rates in short
 * form. Both work on their argument alone and keep no state.
 */
#include "stream/stream_settings.h"

#include <filesystem>
#include <string_view>

#include "base/host_error.h"
#include "base/masked_url.h"

namespace lumora::host {

namespace {

struct TargetName {
    const char* start; // the URL's scheme with "://", or empty
    const char* end;   // the name's extension, or empty
    StreamTarget target;
};

// Each row fills either start or end, and the empty one is skipped in the lookup.
constexpr TargetName TargetNames[] = {
    {"rtmp://", "", StreamTarget::Rtmp}, {"rtmps://", "", StreamTarget::Rtmp},
    {"srt://", "", StreamTarget::Srt},   {"udp://", "", StreamTarget::Udp},
    {"", ".m3u8", StreamTarget::Hls},    {"", ".ts", StreamTarget::TsFile},
    {"", ".mkv", StreamTarget::MkvFile}, {"", ".flv", StreamTarget::FlvFile},
};

} // namespace

StreamTarget StreamTargetOf(const std::string& output) {
    for (const TargetName& name : TargetNames) {
        const std::string_view start = name.start;
        if (!start.empty() && output.starts_with(start)) {
            return name.target;
        }
    }
    // A URL with an unlisted scheme is refused even when it ends in .m3u8. Matching is
    // case-sensitive, and only the last extension counts: "show.ts.mkv" is an MkvFile.
    if (output.find("://") == std::string::npos) {
        const std::string extension = std::filesystem::path(output).extension().string();
        for (const TargetName& name : TargetNames) {
            if (*name.end != '\0' && extension == name.end) {
                return name.target;
            }
        }
    }
    throw HostError("-o " + MaskedUrl(output) +
                    ": give rtmp://, rtmps://, srt://, udp://, a playlist .m3u8, or a recording "
                    ".ts, .mkv or .flv");
}

// Exact, never rounded: 2000000 gives "2M", 4500000 "4500k", 1500 "1500".
std::string BitrateText(int64_t bits) {
    if (bits % 1'000'000 == 0) {
        return std::to_string(bits / 1'000'000) + "M";
    }
    if (bits % 1000 == 0) {
        return std::to_string(bits / 1000) + "k";
    }
    return std::to_string(bits);
}

} // namespace lumora::host
