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

  private:
    void StartPass();

    const PlaylistSettings& settings_;
    std::vector<std::string> pass_;
    size_t next_ = 0;
    int passes_ = 0;
    std::mt19937 shuffle_;
};

} // namespace lumora::host
