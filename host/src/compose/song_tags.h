// What an audio file says about itself, read through libavformat: its title, its artist and its
// cover art (an attached picture: MP3's APIC, FLAC's PICTURE, M4A's covr, Ogg's
// METADATA_BLOCK_PICTURE).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "compose/picture_file.h"

namespace lumora::host {

struct SongTags {
    std::string title;  // empty when the file has none
    std::string artist; // the artist, else the album artist; empty when it has neither
};

// Throws HostError when the file cannot be opened.
SongTags ReadSongTags(const std::filesystem::path& audio);

// The picture embedded in the audio file, else cover.jpg, cover.png or folder.jpg beside it.
// Throws HostError when there is none or it cannot be decoded.
Picture ReadCoverArt(const std::filesystem::path& audio);

} // namespace lumora::host
