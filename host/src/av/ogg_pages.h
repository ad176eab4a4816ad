// Damage in an Ogg stream, found from its pages through libogg. Every page carries the number of
// its place in its logical stream, the granule position at its end, and a checksum; a logical
// stream's first page says it begins, its last that it ends. So a page that fails its checksum
// (libogg skips its bytes), a gap in a stream's page numbers, a granule position that goes back,
// a page of a stream whose beginning was never seen, and, where the input has an end, a stream
// without its last page or a page cut off, are each damage. FFmpeg's demuxer notices only the
// first of these, and a stream decoded past the others ends early or skips sound in silence.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>

#include <ogg/ogg.h>

namespace lumora::host {

struct OggDamage {
    int64_t offset = 0; // the byte where the first damaged or missing page would begin
    std::string what;   // what is wrong, in a few words
};

// Pages walked in the order they come, fed in pieces of any size.
class OggPageCheck {
  public:
    // Whether the input has an end that the streams must reach: a file has; a live stream
    // (a network radio, read while it is being sent) stops wherever it is stopped.
    enum class End { Expected, NotExpected };

    explicit OggPageCheck(End end);
    ~OggPageCheck();
    OggPageCheck(const OggPageCheck&) = delete;
    OggPageCheck& operator=(const OggPageCheck&) = delete;

    // The next bytes of the input.
    void Feed(std::span<const unsigned char> bytes);

    // After the last byte: the first damage, if any (with End::Expected, also the streams that
    // never ended and a page cut off at the end).
    std::optional<OggDamage> Finish();

    // The first damage found so far.
    const std::optional<OggDamage>& Damage() const { return damage_; }

  private:
    struct Stream {
        long last_page = 0;
        int64_t granule = -1; // the last page's granule position that was set
        bool ended = false;
    };

    void Page(const ogg_page& page, int64_t at);
    void Found(int64_t at, std::string what);
    bool AnyOpen() const;

    End end_;
    ogg_sync_state sync_;
    int64_t consumed_ = 0;          // bytes libogg has returned as pages or skipped
    std::map<int, Stream> streams_; // by serial number
    bool data_seen_ = false;        // a page that is not a first page has come
    std::optional<OggDamage> damage_;
};

// The file's pages walked to its end, its end expected; nullopt when they are whole. Throws
// HostError "<doing>: <reason>" when the file cannot be read.
std::optional<OggDamage> CheckOggFile(const std::filesystem::path& path, const std::string& doing);

} // namespace lumora::host
