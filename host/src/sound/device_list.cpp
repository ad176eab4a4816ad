/*
 * Lists the capture devices by enumerating them twice, without and then with the outputs'
 * monitors, and comparing the two lists. SDL's names do not say which devices are monitors, so the
 * difference tells. The sound server is asked separately for the default monitor, and its failure
 * leaves a note instead of losing the list.
 */
#include "sound/device_list.h"

#include <SDL.h>

#include <algorithm>

#include "base/host_error.h"
#include "sound/audio_device.h"
#include "sound/default_monitor.h"
#include "sound/sdl_session.h"

namespace lumora::host {

namespace {

std::vector<std::string> CaptureNames(bool monitors, std::string& driver,
                                      std::string& default_input) {
    // Stops the subsystem on return, so the next call starts it afresh with its own monitor
    // setting; the names are copied out before that.
    const SdlAudio audio(monitors);
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name != nullptr ? name : "";
    std::vector<std::string> names;
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        if (const char* device = SDL_GetAudioDeviceName(i, 1)) {
            names.emplace_back(device);
        }
    }
    if (!monitors) {
        if (const std::optional<DefaultAudio> input = DefaultAudioDevice(AudioDirection::Capture)) {
            default_input = input->name;
        }
    }
    return names;
}

} // namespace

CaptureDevices ListCaptureDevices() {
    CaptureDevices list;
    std::string default_input;
    const std::vector<std::string> inputs = CaptureNames(false, list.driver, default_input);
    const std::vector<std::string> all = CaptureNames(true, list.driver, default_input);
    std::string default_monitor;
    try {
        default_monitor = DefaultOutputMonitor().description;
    } catch (const HostError& e) {
        list.monitor_note = e.what();
    }
    for (const std::string& name : all) {
        // With inputs {Mic} and all {Mic, Speakers}, Speakers is the monitor.
        const bool monitor = std::find(inputs.begin(), inputs.end(), name) == inputs.end();
        const bool is_default = monitor ? name == default_monitor : name == default_input;
        list.devices.push_back({name, monitor, is_default});
    }
    return list;
}

} // namespace lumora::host
