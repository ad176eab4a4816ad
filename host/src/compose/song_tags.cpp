/*
 * Reads a song's title, artist and cover through libavformat, opening the file anew for each of
 * the two questions. Text comes from the container's tags or, failing that, those of the first
 * audio stream. Cover art is taken from the embedded picture, then from image files in the song's
 * folder, and the decoding is left to the picture functions.
 */
#include "compose/song_tags.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <system_error>

#include "av/av_error.h"
#include "av/av_handles.h"
#include "base/host_error.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// The pictures looked for beside a song without an embedded one, in this order.
constexpr const char* CoverFiles[] = {"cover.jpg", "cover.png", "folder.jpg"};

// A tag of the file, else of its first audio stream (where Ogg keeps its comments); the keys
// match in any case.
std::string Tag(const AVFormatContext& input, const char* key) {
    // A tag that is present but empty counts as missing, so the search moves on to the audio
    // stream.
    if (const AVDictionaryEntry* entry = av_dict_get(input.metadata, key, nullptr, 0);
        entry != nullptr && entry->value[0] != '\0') {
        return entry->value;
    }
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            continue;
        }
        if (const AVDictionaryEntry* entry = av_dict_get(stream.metadata, key, nullptr, 0);
            entry != nullptr && entry->value[0] != '\0') {
            return entry->value;
        }
        // The search ends at the first audio stream even when it lacks the tag; later audio
        // streams are not asked.
        break;
    }
    return {};
}

} // namespace

SongTags ReadSongTags(const fs::path& audio) {
    const AvInput input = OpenAvInput(audio, "cannot read the tags of " + audio.string());
    SongTags tags;
    tags.title = Tag(*input, "title");
    tags.artist = Tag(*input, "artist");
    if (tags.artist.empty()) {
        tags.artist = Tag(*input, "album_artist");
    }
    return tags;
}

Picture ReadCoverArt(const fs::path& audio) {
    {
        const AvInput input = OpenAvInput(audio, "cannot read the cover art of " + audio.string());
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream& stream = *input->streams[i];
            // An attached picture is a stream whose single packet libavformat has already loaded,
            // so nothing needs to be read from the file. The size test passes over streams flagged
            // this way that carry no data. If the picture cannot be decoded the error goes to the
            // caller, and the files beside the song are not tried.
            if ((stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 &&
                stream.attached_pic.size > 0) {
                return DecodePicturePacket(*stream.codecpar, stream.attached_pic,
                                           "the cover art of " + audio.string());
            }
        }
    }
    for (const char* name : CoverFiles) {
        const fs::path beside = audio.parent_path() / name;
        // With the error code, a path that cannot be examined counts as absent instead of
        // throwing. The first regular file decides: if it does not decode, the later names are not
        // tried.
        std::error_code ec;
        if (fs::is_regular_file(beside, ec)) {
            return DecodePictureFile(beside, "cover art " + beside.string());
        }
    }
    throw HostError("--background cover: " + audio.string() +
                    " has no cover art (no picture in it, no cover.jpg, cover.png or folder.jpg "
                    "beside it)");
}

} // namespace lumora::host
