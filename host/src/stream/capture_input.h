// What the computer plays (or a named capture device) as a stream's input: recorded through SDL
// at the session's rate into a queue that Read empties, blocking until the samples asked for
// have arrived. It never ends; its title is the device's name.
#pragma once

#include <memory>
#include <string>

#include "stream/stream_input.h"

namespace lumora::host {

// device: a capture device as `lumora devices` lists it; empty: the default output's monitor;
// "mic": the default input. Throws HostError when the device cannot be opened.
std::unique_ptr<StreamInput> OpenCaptureInput(const std::string& device,
                                              const InputContext& context);

} // namespace lumora::host
