// What `lumora play --capture` can listen to: the outputs' monitors and the inputs, by the names
// SDL opens them by, with the defaults marked.
#pragma once

#include <string>
#include <vector>

namespace lumora::host {

struct CaptureDevice {
    std::string name;
    bool monitor = false;    // an output's monitor: hears what that output plays
    bool is_default = false; // the default output's monitor, or the default input
};

struct CaptureDevices {
    std::vector<CaptureDevice> devices;
    std::string driver;       // SDL's audio driver
    std::string monitor_note; // why the default output's monitor is unknown, when it is
};

// Starts SDL's audio subsystem twice, with and without monitors: the names only the first time
// lists are the monitors. Throws HostError when no audio driver starts.
CaptureDevices ListCaptureDevices();

} // namespace lumora::host
