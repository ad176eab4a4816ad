#include "stream/playlist.h"

#include <algorithm>
#include <iostream>

#include "base/host_error.h"
#include "base/input_list_file.h"

namespace lumora::host {

Playlist::Playlist(const PlaylistSettings& settings)
    : settings_(settings), shuffle_(std::random_device{}()) {}

void Playlist::StartPass() {
    pass_ = settings_.inputs;
    if (!settings_.inputs_from.empty()) {
        const std::vector<std::string> listed = ReadInputList(settings_.inputs_from, std::cin);
        pass_.insert(pass_.end(), listed.begin(), listed.end());
    }
    if (settings_.shuffle) {
        std::shuffle(pass_.begin(), pass_.end(), shuffle_);
    }
    next_ = 0;
    ++passes_;
}

std::optional<std::string> Playlist::Next() {
    if (next_ >= pass_.size()) {
        if (passes_ > 0 && !settings_.loop) {
            return std::nullopt;
        }
        StartPass();
        if (pass_.empty()) {
            if (settings_.loop) {
                throw HostError("--inputs-from " + settings_.inputs_from + ": the list holds no " +
                                "inputs");
            }
            return std::nullopt;
        }
    }
    return pass_[next_++];
}

} // namespace lumora::host
