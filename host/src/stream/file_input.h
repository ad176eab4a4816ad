// A sound file as a stream's input: decoded in order, its first two channels (a mono file feeds
// both, as a render reads it) resampled to the session's rate, its title and artist from its
// tags.
#pragma once

#include <memory>
#include <string>

#include "stream/stream_input.h"

namespace lumora::host {

// Throws HostError naming the file when it cannot be opened or holds no audio.
std::unique_ptr<StreamInput> OpenFileInput(const std::string& path, const InputContext& context);

} // namespace lumora::host
