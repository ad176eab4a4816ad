/*
 * Adds certificate-checking entries to the caller's dictionary, which FFmpeg allocates when the
 * pointer is still null.
 */
#include "av/peer_check.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace lumora::host {

void AskPeerCheck(AVDictionary** options, const std::string& ca_file) {
    av_dict_set(options, "tls_verify", "1", 0);
    if (!ca_file.empty()) {
        av_dict_set(options, "ca_file", ca_file.c_str(), 0);
    }
}

} // namespace lumora::host
