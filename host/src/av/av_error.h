// Failures of the FFmpeg libraries as one line each. The libraries' own log goes nowhere; the
// last message they logged at error level is kept and added to the line of the failure it
// explains.
#pragma once

#include <string>
#include <string_view>

namespace lumora::host {

// Routes the libraries' log into the kept message; call once before using them (any thread).
void QuietAvLog();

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
