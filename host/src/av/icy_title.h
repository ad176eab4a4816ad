// What an internet radio station says is playing, from the metadata its server sends between the
// sound's bytes (Shoutcast's and Icecast's "ICY" metadata): a block of `Key='value';` pairs,
// padded with zero bytes, of which StreamTitle names the song, by convention "Artist - Title".
// Stations write what their playout software gives: quotes and semicolons inside the value, an
// empty title between songs, and Latin-1 as often as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora::host {

// The value of StreamTitle in a metadata block, as UTF-8 with control characters dropped and
// surrounding spaces trimmed ("" when the station sends an empty title); nullopt when the block
// holds no StreamTitle. The value ends at the `';` followed by the block's end or by the next
// `Key=`, so a quote or a `';` inside it stays part of it.
std::optional<std::string> IcyStreamTitle(std::string_view metadata);

// The station's name from the response headers FFmpeg keeps ("icy-name: Radio X\n..."), as
// UTF-8; "" when it gives none.
std::string IcyStationName(std::string_view headers);

// A title split at its first " - ": "Artist - Title" gives both; a title without one is all
// title and no artist.
struct NowPlaying {
    std::string artist;
    std::string title;
    bool operator==(const NowPlaying&) const = default;
};
NowPlaying SplitStreamTitle(std::string_view stream_title);

// Bytes as UTF-8: valid UTF-8 as it is, anything else read as Latin-1 (the other encoding that
// stations send).
std::string IcyText(std::string_view bytes);

} // namespace lumora::host
