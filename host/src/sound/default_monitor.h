// The default output's monitor, asked of the sound server (PulseAudio, or PipeWire through its
// PulseAudio service): the capture source that hears what the computer plays.
#pragma once

#include <string>

namespace lumora::host {

struct MonitorSource {
    std::string name;        // the server's name for the source, like "sink.monitor"
    std::string description; // what SDL lists and opens it by
};

// Throws HostError when no sound server answers, or it has no default output.
MonitorSource DefaultOutputMonitor();

} // namespace lumora::host
