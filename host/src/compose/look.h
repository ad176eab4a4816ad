// What a music video lays under and over the plug-in's picture: a background (a colour, an
// image, the song's cover art, or nothing at all for a transparent video) and the song's title and
// artist in a corner. Each default is written once, here; the command line (cli/look_options.h)
// reads its options into these settings.
#pragma once

#include <cstdint>
#include <string>

#include "base/enum_names.h"

namespace lumora::host {

// --title auto, --artist auto: the audio file's own tag.
inline constexpr const char* AutoText = "auto";

enum class TextCorner { TopLeft, TopRight, BottomLeft, BottomRight };

inline constexpr EnumName<TextCorner> TextCornerNames[] = {
    {TextCorner::TopLeft, "top-left"},
    {TextCorner::TopRight, "top-right"},
    {TextCorner::BottomLeft, "bottom-left"},
    {TextCorner::BottomRight, "bottom-right"},
};
inline constexpr EnumOption<TextCorner> TextCornerOption{"text-corner", "Where the text goes",
                                                         TextCornerNames, TextCorner::BottomLeft};

enum class Background {
    Black,       // none asked for: the plug-in's own black
    Colour,      // #RRGGBB
    Image,       // a picture file, scaled to fill the frame and cropped
    Cover,       // the song's cover art: embedded, else cover.jpg/cover.png/folder.jpg beside it
    Transparent, // nothing: an alpha channel where the plug-in drew nothing
};

// The backgrounds with a name; beside them --background takes #RRGGBB and an image file.
inline constexpr EnumName<Background> BackgroundNames[] = {
    {Background::Black, "black", "the plug-in's own"},
    {Background::Cover, "cover", "the song's cover art"},
    {Background::Transparent, "transparent", "an alpha channel where nothing is drawn"},
};
inline constexpr EnumOption<Background> BackgroundOption{"background", "Under the plug-in's marks",
                                                         BackgroundNames, Background::Black};

struct LookOptions {
    std::string title;  // empty: none; AutoText: the tag
    std::string artist; // empty: none; AutoText: the artist tag, else the album artist
    std::string font = "DejaVu Sans";
    double text_size = 0.05; // the title's letters, as a part of the picture's height
    TextCorner corner = TextCornerOption.fallback;
    Background background = BackgroundOption.fallback;
    uint32_t colour = 0; // 0x00RRGGBB, for Background::Colour
    std::string image;   // for Background::Image

    // Whether anything is laid under or over the plug-in's picture.
    bool Any() const {
        return background != Background::Black || !title.empty() || !artist.empty();
    }
    bool Transparent() const { return background == Background::Transparent; }
};

} // namespace lumora::host
