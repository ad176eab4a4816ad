#include "base/masked_url.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::host {

namespace {

// Query parameters that tune a connection and carry nothing secret.
constexpr std::array<std::string_view, 15> PlainParameters = {
    "mode",        "latency",   "rcvlatency", "peerlatency", "pkt_size", "payload_size",
    "ttl",         "localport", "timeout",    "transtype",   "listen",   "connect_timeout",
    "buffer_size", "fifo_size", "tcp_nodelay"};

// A part of a URL that is secret: [from, from + size). It may be empty (a password given as
// "user:@"), and is masked all the same, so that the mask does not tell its length.
using Range = std::pair<size_t, size_t>;

// The secret parts of url, in order: every part that MaskedUrl hides.
std::vector<Range> SecretRanges(std::string_view url) {
    std::vector<Range> ranges;
    const size_t mark = url.find("://");
    if (mark == std::string_view::npos || mark == 0) {
        return ranges;
    }
    const std::string_view scheme = url.substr(0, mark);
    const size_t host_from = mark + 3;
    // Only the web's URLs have fragments: an SRT stream id starts with '#'.
    const bool web = scheme == "http" || scheme == "https";
    const size_t host_end = std::min(url.find_first_of(web ? "/?#" : "/?", host_from), url.size());
    const std::string_view authority = url.substr(host_from, host_end - host_from);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const size_t colon = authority.substr(0, at).find(':');
        const size_t from = colon != std::string_view::npos ? colon + 1 : 0;
        ranges.emplace_back(host_from + from, at - from);
    }

    const size_t fragment = web ? url.find('#', host_end) : std::string_view::npos;
    const size_t before_fragment = std::min(fragment, url.size());
    const size_t question = std::min(url.find('?', host_end), before_fragment);
    if (!web) {
        // "/app/KEY...": the application stays, the rest goes.
        const std::string_view path = url.substr(host_end, question - host_end);
        const size_t second = path.find('/', 1);
        if (second != std::string_view::npos && second + 1 < path.size()) {
            ranges.emplace_back(host_end + second + 1, path.size() - second - 1);
        }
    }
    if (question < before_fragment) {
        for (size_t from = question + 1; from <= before_fragment;) {
            const size_t end = std::min(url.find('&', from), before_fragment);
            const std::string_view part = url.substr(from, end - from);
            const size_t equals = part.find('=');
            if (equals == std::string_view::npos) {
                if (!part.empty()) {
                    ranges.emplace_back(from, part.size());
                }
            } else if (std::find(PlainParameters.begin(), PlainParameters.end(),
                                 part.substr(0, equals)) == PlainParameters.end()) {
                ranges.emplace_back(from + equals + 1, part.size() - equals - 1);
            }
            from = end + 1;
        }
    }
    if (fragment != std::string_view::npos) {
        ranges.emplace_back(fragment + 1, url.size() - fragment - 1);
    }
    return ranges;
}

bool InScheme(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// Where a URL quoted in a message ends: at a space, a quote or a bracket around it, a control
// character; a full stop, comma, colon ... right after it is the sentence's, not the URL's.
size_t UrlEnd(std::string_view text, size_t from) {
    size_t end = from;
    while (end < text.size()) {
        const auto c = static_cast<unsigned char>(text[end]);
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`') {
            break;
        }
        ++end;
    }
    while (end > from &&
           std::string_view(".,;:!?)]}").find(text[end - 1]) != std::string_view::npos) {
        --end;
    }
    return end;
}

void ReplaceAll(std::string& text, const std::string& secret) {
    if (secret.size() < 4) {
        return;
    }
    for (size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + std::string_view(MaskText).size())) {
        text.replace(at, secret.size(), MaskText);
    }
}

} // namespace

std::string MaskedUrl(const std::string& url) {
    std::string out;
    size_t from = 0;
    for (const auto& [at, size] : SecretRanges(url)) {
        out.append(url, from, at - from);
        out += MaskText;
        from = at + size;
    }
    out.append(url, from);
    return out;
}

std::vector<std::string> UrlSecrets(const std::string& url) {
    std::vector<std::string> secrets;
    for (const auto& [at, size] : SecretRanges(url)) {
        if (size > 0) {
            secrets.push_back(url.substr(at, size));
        }
    }
    return secrets;
}

std::string WithoutSecrets(std::string text, std::span<const std::string> secrets) {
    std::vector<std::string> found(secrets.begin(), secrets.end());
    std::string out;
    size_t copied = 0;
    for (size_t mark = text.find("://"); mark != std::string::npos;
         mark = text.find("://", mark + 3)) {
        size_t start = mark;
        while (start > copied && InScheme(text[start - 1])) {
            --start;
        }
        while (start < mark && !std::isalpha(static_cast<unsigned char>(text[start]))) {
            ++start;
        }
        if (start == mark) {
            continue;
        }
        const size_t end = UrlEnd(text, mark + 3);
        const std::string url = text.substr(start, end - start);
        out.append(text, copied, start - copied);
        out += MaskedUrl(url);
        const std::vector<std::string> held = UrlSecrets(url);
        found.insert(found.end(), held.begin(), held.end());
        copied = end;
        mark = end - 3; // the next search starts after this URL
    }
    out.append(text, copied);
    // The longest first, so that a secret holding another is masked whole.
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& secret : found) {
        ReplaceAll(out, secret);
    }
    return out;
}

} // namespace lumora::host
