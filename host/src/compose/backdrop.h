// What shows where the plug-in drew nothing: the background (black, a colour, a picture, the
// song's cover art, or nothing at all) with the title and artist over it. Made once per render,
// at the video's size.
#pragma once

#include <cstdint>
#include <filesystem>

#include "compose/look.h"
#include "compose/picture_file.h"

namespace lumora::host {

struct Backdrop {
    Picture picture;          // premultiplied; opaque unless transparent
    bool transparent = false; // the video keeps an alpha channel
};

// audio is the song (empty for the demo signal, which has no tags and no cover). Throws
// HostError with one line when a picture cannot be read or a song has no cover art.
Backdrop MakeBackdrop(const LookOptions& look, const std::filesystem::path& audio, int32_t width,
                      int32_t height);

} // namespace lumora::host
