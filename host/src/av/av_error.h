// Failures of the FFmpeg libraries as one line each. The libraries' own log goes nowhere; the
// last message they logged at error level is kept and added to the line of the failure it
// explains.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumora::host {

// Sets the libraries up for this process, the first time it is called (from any thread; every
// use of them calls it first): their log goes into the kept message, and no single allocation of
// theirs may exceed MaxAvAllocation.
void QuietAvLog();

// The most one allocation of the FFmpeg libraries may take. A file's header states the sizes of
// its parts (a chunk, a tag, a picture, a table of samples), and a demuxer allocates, and often
// zeroes, what a size states before it reads the part: a 9 KB WAV whose LIST chunk claims 4 GB
// took 2.1 GB before it failed. What real inputs need in one block stays below this: a decoded
// 8K video frame (about 100 MB at 10 bits), a cover picture of tens of MB and its decoded pixels
// (a 50-megapixel photo is 150 MB in 4:4:4), a FLAC seek table (at most 16 MB), the sample index
// of an audiobook of 40 hours (about 100 MB). So do the outputs' pictures up to 8K, but one: the
// ProRes encoder asks for a packet of 16 bytes a pixel with alpha, so a transparent .mov over
// 16 megapixels fails, with the library's "Cannot allocate memory". A claim beyond this fails
// the same way, and a damaged file takes at most this much more memory than a good one.
inline constexpr size_t MaxAvAllocation = size_t{256} << 20;
// The most pixels a picture read from a file (a background, a cover) may have: its 4-byte words
// are one block of ours, held to the same bound. 64 megapixels; a 50-megapixel photo fits.
inline constexpr size_t MaxPicturePixels = MaxAvAllocation / 4;

// Counts the messages at error level that the libraries log with `context` (a demuxer's
// AVFormatContext, say) from now until it is unwatched: a demuxer that skips a damaged part of
// its file (a page whose checksum fails) says so only in its log.
void WatchAvErrors(const void* context);
void UnwatchAvErrors(const void* context);
int AvErrorsLoggedBy(const void* context);

// The library's text for an error code ("Invalid argument", "End of file", ...).
std::string AvErrorText(int code);

// Throws HostError "<doing>: <text>" (with the library's last error message, when it logged
// one since the previous failure) when code is negative; answers code otherwise.
int CheckAv(int code, std::string_view doing);

// Throws HostError "<doing>: out of memory" when pointer is null; answers it otherwise.
template <class T> T* CheckAlloc(T* pointer, std::string_view doing);

[[noreturn]] void ThrowOutOfMemory(std::string_view doing);

template <class T> T* CheckAlloc(T* pointer, std::string_view doing) {
    if (pointer == nullptr) {
        ThrowOutOfMemory(doing);
    }
    return pointer;
}

} // namespace lumora::host
