/*
 * Builds the still picture that lies under the drawing. A base is filled with one pixel value or
 * decoded and fitted to the frame, then the title and artist are drawn straight onto it. Song tags
 * are read only if one of the two texts asks for them, and pass through a UTF-8 repair before
 * Pango sees them.
 */
#include "compose/backdrop.h"

#include <glib.h>

#include <memory>

#include "base/host_error.h"
#include "compose/corner_text.h"
#include "compose/picture_file.h"
#include "compose/song_tags.h"

namespace lumora::host {

namespace {

// Memory from GLib must go back through g_free, not delete.
struct StringFree {
    void operator()(gchar* text) const { g_free(text); }
};

// A tag as text to draw: bytes that are not UTF-8 become U+FFFD, as the tag's reader would show.
std::string ValidText(const std::string& tag) {
    const std::unique_ptr<gchar, StringFree> valid(g_utf8_make_valid(tag.c_str(), -1));
    return valid.get();
}

// Rows are packed, with no padding. Both sides are widened before multiplying so the product
// cannot overflow 32 bits.
Picture Filled(int32_t width, int32_t height, uint32_t pixel) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), pixel);
    return picture;
}

Picture Underneath(const LookOptions& look, const std::filesystem::path& audio, int32_t width,
                   int32_t height) {
    switch (look.background) {
    case Background::Black:
        return Filled(width, height, OpaqueAlpha);
    case Background::Colour:
        return Filled(width, height, OpaqueAlpha | look.colour);
    case Background::Transparent:
        // Premultiplied, so clear pixels have zero colour as well as zero alpha.
        return Filled(width, height, 0);
    case Background::Image:
        return FillFrame(DecodePictureFile(look.image, "background image " + look.image), width,
                         height);
    case Background::Cover:
        if (audio.empty()) {
            throw HostError("--background cover: the demo signal has no cover art");
        }
        return FillFrame(ReadCoverArt(audio), width, height);
    }
    throw HostError("unknown background");
}

} // namespace

Backdrop MakeBackdrop(const LookOptions& look, const std::filesystem::path& audio, int32_t width,
                      int32_t height) {
    Backdrop backdrop;
    backdrop.transparent = look.Transparent();
    backdrop.picture = Underneath(look, audio, width, height);
    CornerText text;
    text.title = look.title;
    text.artist = look.artist;
    // One read serves both texts. The demo signal has no file, so its automatic texts come from a
    // default SongTags.
    if (text.title == AutoText || text.artist == AutoText) {
        SongTags tags;
        if (!audio.empty()) {
            tags = ReadSongTags(audio);
        }
        if (text.title == AutoText) {
            text.title = ValidText(tags.title);
        }
        if (text.artist == AutoText) {
            text.artist = ValidText(tags.artist);
        }
    }
    text.font = look.font;
    text.size = look.text_size;
    text.corner = look.corner;
    // Comes last because it draws over the finished base.
    DrawCornerText(text, backdrop.picture);
    return backdrop;
}

} // namespace lumora::host
