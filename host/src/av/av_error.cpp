#include "av/av_error.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

#include "base/host_error.h"
#include "base/message_line.h"

namespace lumora::host {

namespace {

std::mutex message_mutex;
// The first and the last error FFmpeg logged since the last check: the first is most often the
// cause (a server's certificate refused), the last what it led to (the connection not opened).
std::string first_message;          // guarded by message_mutex
std::string last_message;           // guarded by message_mutex
std::map<const void*, int> watched; // error messages by context; guarded by message_mutex

// Codec threads log too, hence the lock.
void KeepErrors(void* context, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[512];
    int print_prefix = 0; // the context's name without its address
    av_log_format_line2(context, level, format, args, line, sizeof line, &print_prefix);
    std::string text(line);
    const AVClass* const* kind = static_cast<const AVClass* const*>(context);
    if (kind != nullptr && *kind != nullptr && (*kind)->item_name != nullptr) {
        text = std::string((*kind)->item_name(context)) + ": " + text;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        return;
    }
    // FFmpeg quotes what it read (a tag's frame name, a header's bytes), control characters too.
    text = MessageLine(text);
    std::lock_guard lock(message_mutex);
    if (first_message.empty()) {
        first_message = text;
    }
    last_message = std::move(text);
    if (const auto entry = watched.find(context); entry != watched.end()) {
        ++entry->second;
    }
}

std::string TakeMessage() {
    std::lock_guard lock(message_mutex);
    std::string text = std::move(first_message);
    if (last_message != text) {
        text += "; " + last_message;
    }
    first_message.clear();
    last_message.clear();
    return text;
}

} // namespace

void QuietAvLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_callback(KeepErrors);
        av_max_alloc(MaxAvAllocation);
    });
}

void WatchAvErrors(const void* context) {
    std::lock_guard lock(message_mutex);
    // Watching a context again restarts its count at zero.
    watched[context] = 0;
}

void UnwatchAvErrors(const void* context) {
    std::lock_guard lock(message_mutex);
    watched.erase(context);
}

int AvErrorsLoggedBy(const void* context) {
    std::lock_guard lock(message_mutex);
    const auto entry = watched.find(context);
    // An unwatched context also answers 0, so the count must be read before UnwatchAvErrors.
    return entry != watched.end() ? entry->second : 0;
}

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int CheckAv(int code, std::string_view doing) {
    if (code >= 0) {
        TakeMessage(); // a message without a failure explains nothing later
        return code;
    }
    std::string line(doing);
    line += ": ";
    line += AvErrorText(code);
    if (const std::string message = TakeMessage(); !message.empty()) {
        line += " (" + message + ")";
    }
    throw HostError(line);
}

void ThrowOutOfMemory(std::string_view doing) {
    throw HostError(std::string(doing) + ": out of memory");
}

} // namespace lumora::host
