#include "stream/playlist.h"

#include <algorithm>
#include <iostream>

#include "base/host_error.h"
#include "base/input_list_file.h"

namespace lumora::host {

Playlist::Playlist(const PlaylistSettings& settings)
    : settings_(settings), shuffle_(std::random_device{}()) {}

// Once the list has played, a list file that cannot be read or holds nothing leaves the last
// list to play again: it is being written (an editor's save midway, a script that has just
// truncated it) more often than meant to end the show.
void Playlist::ReadList() {
    try {
        std::vector<std::string> listed = ReadInputList(settings_.inputs_from, std::cin);
        if (!listed.empty() || passes_ == 0 || listed_.empty()) {
            listed_ = std::move(listed);
            return;
        }
        trouble_ = "the list holds no inputs";
    } catch (const HostError& e) {
        if (passes_ == 0) {
            throw;
        }
        // "--inputs-from FILE: what": the file is told beside it.
        const std::string said = e.what();
        const std::string prefix = "--inputs-from " + settings_.inputs_from + ": ";
        trouble_ = said.starts_with(prefix) ? said.substr(prefix.size()) : said;
    }
    *trouble_ += "; its last list plays again";
}

std::optional<std::string> Playlist::TakeTrouble() {
    std::optional<std::string> trouble = std::move(trouble_);
    trouble_.reset();
    return trouble;
}

void Playlist::StartPass() {
    pass_ = settings_.inputs;
    if (!settings_.inputs_from.empty()) {
        ReadList();
        pass_.insert(pass_.end(), listed_.begin(), listed_.end());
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
