/*
 * Checks encoder settings up front and reports a bad one as a HostError in the user's terms.
 */
#include "encoder/encoder_settings.h"

#include "base/host_error.h"

namespace lumora::host {

void CheckH264Preset(const std::string& preset) {
    std::string names;
    // The list of names for the message grows while the search runs, so it is complete exactly
    // when nothing matched.
    for (const char* name : H264Presets) {
        if (preset == name) {
            return;
        }
        names += names.empty() ? "" : ", ";
        names += name;
    }
    throw HostError("--preset " + preset + ": expected one of " + names);
}

void CheckEncoderSize(OutputFormat format, int32_t width, int32_t height) {
    // yuv420p stores one chroma sample per 2x2 pixels, so 1921x1080 is refused for these formats.
    if ((format == OutputFormat::Mp4 || format == OutputFormat::Mkv ||
         format == OutputFormat::Webm) &&
        (width % 2 != 0 || height % 2 != 0)) {
        throw HostError("video size " + std::to_string(width) + "x" + std::to_string(height) +
                        " must have an even width and height for yuv420p video");
    }
}

} // namespace lumora::host
