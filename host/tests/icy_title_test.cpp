// A radio station's "now playing" metadata as stations send it: the title's value found whatever
// quotes, semicolons or padding surround it, in UTF-8 whatever the station's encoding, and split
// into artist and title.
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "av/icy_title.h"

namespace lumora::host {
namespace {

using namespace std::string_view_literals;

TEST(IcyTitle, StreamTitleFromMetadataBlocks) {
    struct Case {
        std::string_view block;
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {"StreamTitle='Artist - Title';", "Artist - Title"},
        {"StreamTitle='Artist - Title';StreamUrl='http://example.org/';", "Artist - Title"},
        // The block is padded to a multiple of 16 bytes with zeros.
        {"StreamTitle='Nina - Song';\0\0\0\0\0"sv, "Nina - Song"},
        // A quote inside the value, and a quote before the end.
        {"StreamTitle='Guns N' Roses - Don't Cry';StreamUrl='';", "Guns N' Roses - Don't Cry"},
        {"StreamTitle='Rock 'n' Roll';", "Rock 'n' Roll"},
        // A `';` inside the value that neither ends the block nor starts a key.
        {"StreamTitle='Quote ';) here - B';StreamUrl='x';", "Quote ';) here - B"},
        {"StreamTitle='A; B - C; D';", "A; B - C; D"},
        // The station between songs, and nothing at all.
        {"StreamTitle='';", ""},
        {"StreamTitle='';StreamUrl='';", ""},
        {"StreamTitle='   ';", ""},
        {"StreamUrl='http://example.org/';", std::nullopt},
        {"", std::nullopt},
        // Other keys first; a block cut short without its closing `';`.
        {"StreamUrl='u';StreamTitle='Late - Key';", "Late - Key"},
        {"StreamTitle='Cut - Short'", "Cut - Short"},
        {"StreamTitle='No end", "No end"},
        // Control characters dropped, a tab or line break made a space, spaces trimmed.
        {"StreamTitle=' Tab\there\r\nnow \x01';", "Tab here  now"},
        // Latin-1 (the other encoding stations send) made UTF-8; UTF-8 kept.
        {"StreamTitle='Bj\xf6rk - J\xf3ga';", "Bj\xc3\xb6rk - J\xc3\xb3ga"},
        {"StreamTitle='Bj\xc3\xb6rk - J\xc3\xb3ga';", "Bj\xc3\xb6rk - J\xc3\xb3ga"},
        {"StreamTitle='\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe - \xd0\x93\xd1\x80\xd1\x83\xd0\xbf\xd0\xbf"
         "\xd0\xb0 \xd0\xba\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb8';",
         "\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe - \xd0\x93\xd1\x80\xd1\x83\xd0\xbf\xd0\xbf\xd0\xb0 "
         "\xd0\xba\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb8"},
        // A UTF-8 sequence cut short, an overlong form and a surrogate are not UTF-8.
        {"StreamTitle='End \xc3';", "End \xc3\x83"},
        {"StreamTitle='\xc0\xaf';", "\xc3\x80\xc2\xaf"},
        {"StreamTitle='\xed\xa0\x80';", "\xc3\xad\xc2\xa0\xc2\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.block));
        EXPECT_EQ(IcyStreamTitle(c.block), c.title);
    }
}

TEST(IcyTitle, ArtistAndTitleSplitAtTheFirstDash) {
    struct Case {
        std::string_view stream_title;
        NowPlaying now;
    };
    const Case cases[] = {
        {"Artist - Title", {"Artist", "Title"}},
        {"A - B - C", {"A", "B - C"}},
        {"Just a title", {"", "Just a title"}},
        {"Hyphen-ated - Song", {"Hyphen-ated", "Song"}},
        {"", {"", ""}},
        {" - Title only", {"", "Title only"}},
        {"Artist only - ", {"Artist only", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stream_title));
        EXPECT_EQ(SplitStreamTitle(c.stream_title), c.now);
    }
}

TEST(IcyTitle, StationNameFromTheHeaders) {
    struct Case {
        std::string_view headers;
        std::string name;
    };
    const Case cases[] = {
        {"icy-name: Radio X\nicy-genre: Jazz\n", "Radio X"},
        {"icy-genre: Jazz\nIcy-Name:Caps\n", "Caps"},
        {"icy-genre: Jazz\n", ""},
        {"icy-name: Caf\xe9\n", "Caf\xc3\xa9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.headers));
        EXPECT_EQ(IcyStationName(c.headers), c.name);
    }
}

} // namespace
} // namespace lumora::host
