/*
 * Converts a start time in seconds to the nearest sample index, after comparing it with the
 * source's length in seconds; at 44100 Hz, 1.5 s gives 66150.
 */
#include "audio/audio_source.h"

#include <cmath>
#include <cstdio>

#include "base/host_error.h"

namespace lumora::host {

int64_t StartSample(const AudioSource& audio, double start) {
    const double length = static_cast<double>(audio.Length()) / audio.SampleRate();
    if (start >= length) {
        char text[128];
        std::snprintf(text, sizeof text, "--start %.3f is at or past the end of the audio (%.3f s)",
                      start, length);
        throw HostError(text);
    }
    return std::llround(start * audio.SampleRate());
}

} // namespace lumora::host
