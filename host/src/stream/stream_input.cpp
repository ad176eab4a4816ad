/*
 * Turns an input's name into an open StreamInput. The capture prefix is tried first, a name
 * without a valid scheme goes to the file opener, and the rest are looked up in a table of
 * schemes, where an unknown one is an error rather than a file.
 */
#include "stream/stream_input.h"

#include <string_view>

#include "base/host_error.h"
#include "base/masked_url.h"
#include "stream/capture_input.h"
#include "stream/file_input.h"
#include "stream/radio_input.h"

namespace lumora::host {

namespace {

using Opener = std::unique_ptr<StreamInput> (*)(const std::string& name,
                                                const InputContext& context);

struct InputKind {
    std::string_view scheme;
    Opener open;
};

// The inputs named by a URL, by scheme.
constexpr InputKind InputKinds[] = {
    {"http", OpenRadioInput},
    {"https", OpenRadioInput},
};

} // namespace

std::string SchemeOf(const std::string& name) {
    const size_t colon = name.find("://");
    if (colon == std::string::npos || colon == 0) {
        return {};
    }
    for (size_t i = 0; i < colon; ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
            return {};
        }
    }
    return name.substr(0, colon);
}

std::unique_ptr<StreamInput> OpenStreamInput(const std::string& name, const InputContext& context) {
    const std::string_view capture = CaptureInputName;
    // Must precede the scheme test: a bare "capture:" has no "://" and would be taken for a file.
    if (name.starts_with(capture)) {
        return OpenCaptureInput(name.substr(capture.size()), context);
    }
    const std::string scheme = SchemeOf(name);
    if (scheme.empty()) {
        return OpenFileInput(name, context);
    }
    for (const InputKind& kind : InputKinds) {
        if (kind.scheme == scheme) {
            return kind.open(name, context);
        }
    }
    throw HostError(MaskedUrl(name) + ": no input of this kind (" + scheme + "://)");
}

} // namespace lumora::host
