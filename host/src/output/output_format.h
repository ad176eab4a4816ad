// What kind of output a render writes, from -f or from the output name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/enum_names.h"

namespace lumora::host {

enum class OutputFormat { Mp4, Mkv, Webm, Mov, Gif, PngSequence, Null };

// The names for -f, also the extensions of the outputs' names (matroska is another name for mkv).
inline constexpr EnumName<OutputFormat> FormatNames[] = {
    {OutputFormat::Mp4, "mp4"},
    {OutputFormat::Mkv, "mkv"},
    {OutputFormat::Mkv, "matroska"},
    {OutputFormat::Webm, "webm"},
    {OutputFormat::Mov, "mov"},
    {OutputFormat::Gif, "gif"},
    {OutputFormat::PngSequence, "png", "numbered files"},
    {OutputFormat::Null, "null", "draws every frame and throws it away"},
};

// The formats whose pictures keep an alpha channel, for --background transparent.
inline constexpr OutputFormat AlphaFormats[] = {OutputFormat::Webm, OutputFormat::Mov,
                                                OutputFormat::PngSequence};

// A name for -f: mp4, mkv, webm, mov, gif, png, null.
std::optional<OutputFormat> FormatFromName(std::string_view name);
// From the output's extension; a .png name is a sequence and needs a frame-number pattern.
// Throws HostError for an unknown type.
OutputFormat FormatFromPath(const std::string& path);

// The kinds of output file by name, each format's first name: ".mp4 | .mkv | .webm | .mov | .gif
// | frames/%05d.png" with " | " between them.
std::string OutputNamesText(std::string_view between);

bool CarriesAlpha(OutputFormat format);
// "webm, mov or png": the names of AlphaFormats.
std::string AlphaFormatsText();

// "frames/%05d.png" with number 7 gives "frames/00007.png". Exactly one %d conversion (with an
// optional zero flag and width); %% stands for a percent sign. Throws HostError otherwise.
std::string FramePath(const std::string& pattern, long long number);
bool HasFramePattern(const std::string& pattern);

} // namespace lumora::host
