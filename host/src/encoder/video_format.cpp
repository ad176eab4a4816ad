/*
 * Looks an output format up in the VideoFormats table, row by row; for a format without a row
 * IsVideo returns false, while VideoFormatOf throws.
 */
#include "encoder/video_format.h"

#include "base/host_error.h"

namespace lumora::host {

bool IsVideo(OutputFormat format) {
    for (const VideoFormat& row : VideoFormats) {
        if (row.format == format) {
            return true;
        }
    }
    return false;
}

const VideoFormat& VideoFormatOf(OutputFormat format) {
    for (const VideoFormat& row : VideoFormats) {
        if (row.format == format) {
            return row;
        }
    }
    throw HostError("not a video format");
}

} // namespace lumora::host
