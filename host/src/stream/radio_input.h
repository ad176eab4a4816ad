// An internet radio station (Icecast, Shoutcast) as a stream's input: its sound over http:// or
// https://, and the "now playing" title it sends between the sound.
#pragma once

#include <memory>
#include <string>

#include "stream/stream_input.h"

namespace lumora::host {

// Throws HostError (the URL's password masked) when the station cannot be reached.
std::unique_ptr<StreamInput> OpenRadioInput(const std::string& url, const InputContext& context);

} // namespace lumora::host
