// What kind of output a render writes, from -f or from the output name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora::host {

enum class OutputFormat { Mp4, Mkv, Webm, Mov, Gif, PngSequence, Null };

// A name for -f: mp4, mkv, webm, mov, gif, png, null.
std::optional<OutputFormat> FormatFromName(std::string_view name);
// From the output's extension; a .png name is a sequence and needs a frame-number pattern.
// Throws HostError for an unknown type.
OutputFormat FormatFromPath(const std::string& path);

bool IsVideo(OutputFormat format);

// "frames/%05d.png" with number 7 gives "frames/00007.png". Exactly one %d conversion (with an
// optional zero flag and width); %% stands for a percent sign. Throws HostError otherwise.
std::string FramePath(const std::string& pattern, long long number);
bool HasFramePattern(const std::string& pattern);

} // namespace lumora::host
