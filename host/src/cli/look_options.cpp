/*
 * Registers the options for background, title, artist and text, and turns what was typed into look
 * settings. AddLookOptions binds plain text straight to the look and the values that need parsing
 * to LookWords; after the parse, ReadLookWords converts those words. CheckLookFormat is a separate
 * step because it also needs the output format, which is settled elsewhere.
 */
#include "cli/look_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/enum_names.h"
#include "base/host_error.h"
#include "base/utf8.h"
#include "cli/help_text.h"
#include "cli/option_values.h"

namespace lumora::host {

namespace {

constexpr double SmallestText = 0.01;
constexpr double LargestText = 0.5;

} // namespace

void AddLookOptions(CLI::App& c, LookOptions& look, LookWords& words) {
    // A fresh LookOptions supplies the defaults in the help, so they follow its initialisers
    // whatever the caller's look holds.
    const LookOptions defaults;
    c.add_option("--title", look.title,
                 "Text drawn in a corner of the video; auto: the audio's title tag (nothing when "
                 "it has none)");
    c.add_option("--artist", look.artist,
                 "Smaller text under the title; auto: the artist tag, else the album artist");
    c.add_option("--font", look.font, WithDefault("Font family for the text", defaults.font));
    c.add_option("--text-size", words.text_size,
                 WithDefault("Height of the title's letters, a part of the video's height "
                             "(the artist's are 3/4 of it)",
                             NumberText(defaults.text_size)));
    c.add_option("--text-corner", words.corner,
                 ChoiceHelp(TextCornerOption, defaults.corner, ValuesShown::WordsOnly));
    c.add_option("--background", words.background,
                 WithDefault(std::string(BackgroundOption.help) +
                                 ": #RRGGBB, an image file (scaled to fill, cropped), " +
                                 NamesText(BackgroundOption.values, true) + "; transparent needs " +
                                 AlphaFormatsText() + " output",
                             std::string(NameOf(BackgroundOption.values, defaults.background))));
}

void ReadLookWords(const CLI::App& c, const LookWords& words, LookOptions& look) {
    // Only words that were given are parsed; the settings of options left out keep the values the
    // look came with. The UTF-8 checks run either way.
    const auto given = [&](const char* option) { return c.count(option) > 0; };
    CheckUtf8("--title", look.title);
    CheckUtf8("--artist", look.artist);
    CheckUtf8("--font", look.font);
    if (given("--text-size")) {
        look.text_size = ParseTextSize(words.text_size);
    }
    if (given("--text-corner")) {
        look.corner = ParseChoice(TextCornerOption, words.corner);
    }
    if (given("--background")) {
        ParseBackground(words.background, look);
    }
}

double ParseTextSize(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole text must be used up, so "5%" is refused although 5 was read. from_chars also
    // accepts "nan", which compares false with both bounds, so the isfinite test is what turns it
    // away.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value) ||
        value < SmallestText || value > LargestText) {
        throw HostError("--text-size " + text + ": expected a part of the height from " +
                        NumberText(SmallestText) + " to " + NumberText(LargestText) +
                        ", like 0.05");
    }
    return value;
}

void ParseBackground(const std::string& text, LookOptions& look) {
    // The order decides the meaning: a word of the table first, then a leading #, and all other
    // text is an image path. A file named like one of the words is therefore taken as the word,
    // and whether an image exists is not checked here.
    if (const std::optional<Background> named = EnumFromName(BackgroundOption.values, text)) {
        look.background = *named;
    } else if (!text.empty() && text[0] == '#') {
        uint32_t colour = 0;
        const char* end = text.data() + text.size();
        const auto result = std::from_chars(text.data() + 1, end, colour, 16);
        // The length test rejects short forms such as #fff, which would otherwise read as the
        // number 0x000fff. #102030 gives 0x102030, with red in the highest of the three bytes.
        if (text.size() != 7 || result.ec != std::errc() || result.ptr != end) {
            throw HostError("--background " + text + ": expected a colour #RRGGBB, like #102030");
        }
        look.background = Background::Colour;
        look.colour = colour;
    } else if (text.empty()) {
        throw HostError("--background: expected #RRGGBB, an image file, " +
                        NamesText(BackgroundOption.values));
    } else {
        look.background = Background::Image;
        look.image = text;
    }
}

void CheckUtf8(const char* option, const std::string& text) {
    std::string shown;
    bool valid = true;
    // Goes on after the first bad byte so that the message can show the whole text: good sequences
    // are copied as they are, bad bytes are written as escapes.
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8Length(text, i);
        if (length == 0) {
            // Holds a backslash, x, two hex digits and the closing zero.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[i]));
            shown += escape;
            valid = false;
            // Steps over one byte only, so a good character right after a bad byte is still
            // recognised.
            ++i;
        } else {
            shown.append(text, i, length);
            i += length;
        }
    }
    if (!valid) {
        throw HostError(std::string(option) + " " + shown + ": not valid UTF-8 text");
    }
}

void CheckLookFormat(const LookOptions& look, OutputFormat format) {
    // -f null throws every picture away, so whatever it would hold does not matter.
    if (look.Transparent() && !CarriesAlpha(format) && format != OutputFormat::Null) {
        throw HostError("--background transparent needs an output with an alpha channel: " +
                        AlphaFormatsText());
    }
}

} // namespace lumora::host
