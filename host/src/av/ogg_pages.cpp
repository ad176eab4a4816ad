/*
 * Walks an Ogg stream page by page and remembers the first damage it meets. Feed hands bytes to
 * libogg, which returns whole pages or reports skipped bytes; Page compares each page with what is
 * known of its logical stream, and Finish adds what only the end of the input can show. Every
 * finding goes through Found with a byte offset counted in consumed_. CheckOggFile runs this over
 * a whole file, calling Finish once after the last Feed.
 */
#include "av/ogg_pages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/host_error.h"

namespace lumora::host {

OggPageCheck::OggPageCheck(End end) : end_(end) {
    ogg_sync_init(&sync_);
}

OggPageCheck::~OggPageCheck() {
    ogg_sync_clear(&sync_);
}

void OggPageCheck::Feed(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        // libogg holds at most a page and what comes after it: its buffer stays small.
        const size_t piece = std::min<size_t>(bytes.size(), 65536);
        char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(piece));
        if (buffer == nullptr) {
            throw HostError("out of memory walking Ogg pages");
        }
        std::memcpy(buffer, bytes.data(), piece);
        // The copied bytes count only from this call on; ogg_sync_buffer merely made room for
        // them.
        ogg_sync_wrote(&sync_, static_cast<long>(piece));
        bytes = bytes.subspan(piece);
        ogg_page page;
        for (;;) {
            // Positive is the size of a page returned, negative the number of bytes skipped, zero
            // a call for more input. One piece can hold many pages, so the loop runs until zero.
            const long seek = ogg_sync_pageseek(&sync_, &page);
            if (seek == 0) {
                break; // the rest of a page is still to come
            }
            // Taken before consumed_ moves on, so it is the offset where the page or the skipped
            // bytes begin.
            const int64_t at = consumed_;
            if (seek > 0) {
                consumed_ += seek;
                Page(page, at);
            } else {
                // seek is negative here, so subtracting it advances the count: skipping 100 bytes
                // returns -100 and adds 100.
                consumed_ -= seek;
                // Bytes that are no page (a checksum failed, or the page was overwritten): damage
                // inside a stream; before the first page or after every stream's end, something
                // else's (a tag some programs append).
                if (AnyOpen()) {
                    Found(at, "an Ogg page is damaged (its checksum fails)");
                }
            }
        }
    }
}

std::optional<OggDamage> OggPageCheck::Finish() {
    if (end_ == End::Expected) {
        // Bytes libogg holds but has not returned as a page: the start of one that was cut off.
        const int64_t left = static_cast<int64_t>(sync_.fill - sync_.returned);
        if (left > 0 && AnyOpen()) {
            Found(consumed_, "the file ends inside an Ogg page");
        } else if (AnyOpen()) {
            Found(consumed_, "the file ends before the last page of its Ogg stream");
        }
    }
    return damage_;
}

void OggPageCheck::Page(const ogg_page& page, int64_t at) {
    const int serial = ogg_page_serialno(&page);
    const long number = ogg_page_pageno(&page);
    const int64_t granule = ogg_page_granulepos(&page);
    const auto known = streams_.find(serial);
    if (ogg_page_bos(&page) != 0) {
        if (known != streams_.end() && !known->second.ended) {
            Found(at, "an Ogg stream begins again before its end");
        } else if (data_seen_ && AnyOpen()) {
            // A new link of a chain begins only after every stream of the last one has ended.
            Found(at, "an Ogg stream ends without its last page");
        }
        // Replaces any earlier entry, since a serial number may be used again once its stream has
        // ended.
        streams_[serial] = Stream{number, granule, ogg_page_eos(&page) != 0};
        return;
    }
    data_seen_ = true;
    if (known == streams_.end()) {
        Found(at, "Ogg pages are missing (a stream's first page)");
        // Tracked from this page on, so its next pages are checked against it rather than reported
        // as having no beginning.
        streams_[serial] = Stream{number, granule, ogg_page_eos(&page) != 0};
        return;
    }
    Stream& stream = known->second;
    if (stream.ended) {
        // Any number but the next one counts: after page 5, both page 7 and a second page 5 are
        // reported.
        Found(at, "an Ogg page comes after its stream's last page");
    } else if (number != stream.last_page + 1) {
        Found(at, "Ogg pages are missing (page " + std::to_string(number) + " follows page " +
                      std::to_string(stream.last_page) + ")");
    } else if (granule != -1 && stream.granule != -1 && granule < stream.granule) {
        Found(at, "an Ogg page's position goes back");
    }
    // The state follows the page even after damage, so later pages are compared with the latest
    // one seen.
    stream.last_page = number;
    if (granule != -1) {
        stream.granule = granule;
    }
    stream.ended = ogg_page_eos(&page) != 0;
}

void OggPageCheck::Found(int64_t at, std::string what) {
    // Later findings are often consequences of the first, so only the first is kept.
    if (!damage_) {
        damage_ = OggDamage{at, std::move(what)};
    }
}

bool OggPageCheck::AnyOpen() const {
    return std::any_of(streams_.begin(), streams_.end(),
                       [](const auto& entry) { return !entry.second.ended; });
}

std::optional<OggDamage> CheckOggFile(const std::filesystem::path& path, const std::string& doing) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw HostError(doing + ": " + std::strerror(errno));
    }
    OggPageCheck check(OggPageCheck::End::Expected);
    std::vector<unsigned char> piece(1 << 16);
    while (in) {
        in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        // The last read usually comes up short and sets the fail state, yet its bytes are in the
        // buffer; gcount says how many to feed.
        check.Feed(std::span(piece).first(static_cast<size_t>(in.gcount())));
    }
    // Reaching the end also stops the loop; only bad() tells a read error from it.
    if (in.bad()) {
        throw HostError(doing + ": cannot read it");
    }
    return check.Finish();
}

} // namespace lumora::host
