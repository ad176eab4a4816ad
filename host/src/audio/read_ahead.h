// A sound file decoded ahead of its reader on a thread of its own, so that drawing a frame never
// waits for the decoder while there is a core to spare: the thread keeps a few blocks decoded
// beyond the last window asked for, and starts again where a window lies outside them.
#pragma once

#include <memory>

#include "audio/audio_source.h"

namespace lumora::host {

// Wraps source (then read only by the decoding thread). A failure of the source is thrown by
// the Read that needs the samples it could not give.
std::unique_ptr<AudioSource> ReadAhead(std::unique_ptr<AudioSource> source);

} // namespace lumora::host
