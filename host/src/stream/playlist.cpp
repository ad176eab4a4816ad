/*
 * Yields the stream's inputs one at a time, building a pass on the first call to Next and, when
 * looping, another whenever the current one runs out.
 */
#include "stream/playlist.h"

#include <algorithm>
#include <iostream>

#include "base/host_error.h"
#include "cli/input_list.h"

namespace lumora::host {

Playlist::Playlist(const StreamOptions& options)
    : options_(options), shuffle_(std::random_device{}()) {}

void Playlist::StartPass() {
    pass_ = options_.inputs;
    if (!options_.inputs_from.empty()) {
        // Read again on each pass, and shuffled together with the inputs given directly.
        const std::vector<std::string> listed = ReadInputList(options_.inputs_from, std::cin);
        pass_.insert(pass_.end(), listed.begin(), listed.end());
    }
    if (options_.shuffle) {
        std::shuffle(pass_.begin(), pass_.end(), shuffle_);
    }
    next_ = 0;
    ++passes_;
}

std::optional<std::string> Playlist::Next() {
    if (next_ >= pass_.size()) {
        // passes_ is 0 only before the first pass, so that one starts even without looping.
        if (passes_ > 0 && !options_.loop) {
            return std::nullopt;
        }
        StartPass();
        if (pass_.empty()) {
            if (options_.loop) {
                throw HostError("--inputs-from " + options_.inputs_from + ": the list holds no " +
                                "inputs");
            }
            return std::nullopt;
        }
    }
    return pass_[next_++];
}

} // namespace lumora::host
