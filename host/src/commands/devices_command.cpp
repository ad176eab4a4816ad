// lumora devices: the names that `lumora play --capture` takes, the defaults marked.
#include <cstdio>

#include "base/exit_status.h"
#include "commands/commands.h"
#include "sound/device_list.h"

namespace lumora::host {

namespace {

// Prints the devices of one kind, monitors or inputs. Two calls over the same list with opposite
// flags put each device in exactly one group.
void PrintGroup(const CaptureDevices& list, bool monitors, const char* heading,
                const char* default_note) {
    std::printf("%s\n", heading);
    bool any = false;
    for (const CaptureDevice& device : list.devices) {
        if (device.monitor != monitors) {
            continue;
        }
        any = true;
        // The mark fills one column even when blank, so marked and unmarked names line up.
        std::printf("  %s %s%s\n", device.is_default ? "*" : " ", device.name.c_str(),
                    device.is_default ? default_note : "");
    }
    // The list may hold devices of the other kind only, so its being non-empty would not answer
    // this.
    if (!any) {
        std::printf("    (none)\n");
    }
}

} // namespace

int RunDevicesCommand(const DevicesOptions&) {
    const CaptureDevices list = ListCaptureDevices();
    std::printf("sound through %s\n", list.driver.c_str());
    PrintGroup(list, true, "Outputs' monitors (what the computer plays):",
               "    [default output's monitor: --capture]");
    // The note belongs to the monitors, so it is printed before the inputs' heading; an unknown
    // monitor does not fail the command.
    if (!list.monitor_note.empty()) {
        std::printf("    (the default output's monitor is unknown: %s)\n",
                    list.monitor_note.c_str());
    }
    PrintGroup(list, false, "Inputs:", "    [default input: --capture mic]");
    std::printf("--capture NAME takes a name as listed (in quotes when it has spaces).\n");
    return ExitSuccess;
}

} // namespace lumora::host
