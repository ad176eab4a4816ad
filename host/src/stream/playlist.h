// The order in which a stream plays its inputs: the list as given (the list file read again at
// the start of each pass, so that it can be edited while it plays), shuffled at each pass when
// asked, once or again and again.
#pragma once

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "stream/stream_settings.h"

namespace lumora::host {

class Playlist {
  public:
    explicit Playlist(const PlaylistSettings& settings);
    // The next input; none when the list has been played (and is not looped). Throws HostError
    // when a looped list holds nothing.
    std::optional<std::string> Next();
    // Inputs in the pass being played.
    size_t PassSize() const { return pass_.size(); }
    // Why the list file could not be taken at the start of this pass (its last list plays
    // again), once; and the file.
    std::optional<std::string> TakeTrouble();
    const std::string& ListFile() const { return settings_.inputs_from; }

  private:
    void StartPass();
    void ReadList();

    const PlaylistSettings& settings_;
    std::vector<std::string> pass_;
    std::vector<std::string> listed_; // the list file's inputs as last taken
    std::optional<std::string> trouble_;
    size_t next_ = 0;
    int passes_ = 0;
    std::mt19937 shuffle_;
};

} // namespace lumora::host
