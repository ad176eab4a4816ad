#include "stream/radio_input.h"

#include "base/host_error.h"
#include "base/masked_url.h"

namespace lumora::host {

std::unique_ptr<StreamInput> OpenRadioInput(const std::string& url, const InputContext&) {
    throw HostError(MaskedUrl(url) + ": internet radio inputs are not built yet");
}

} // namespace lumora::host
