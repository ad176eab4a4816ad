// The sound server's defaults, asked of it (PulseAudio, or PipeWire through its PulseAudio
// service): the default output's monitor, the capture source that hears what the computer plays,
// and the default input and output themselves.
#pragma once

#include <string>

namespace lumora::host {

struct MonitorSource {
    std::string name;        // the server's name for the source, like "sink.monitor"
    std::string description; // what SDL lists and opens it by
};

// Throws HostError when no sound server answers, or it has no default output.
MonitorSource DefaultOutputMonitor();

struct ServerDevice {
    std::string description; // what SDL lists and opens it by
    int rate = 0;            // its own sample rate
};

// The default input (a source) or output (a sink). Throws HostError when no sound server
// answers, or it has no such default.
ServerDevice DefaultServerDevice(bool input);

} // namespace lumora::host
