/*
 * Cuts a URL into scheme, authority, path, query and fragment and rebuilds it with MaskText over
 * the parts that may hold a key. MaskedUrl does the cutting and passes the query to MaskedQuery,
 * which keeps a value only if its name is in PlainParameters, so an unknown parameter is hidden by
 * default. WithoutSecrets needs no URL: it searches free text for secrets the caller already
 * knows.
 */
#include "base/masked_url.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lumora::host {

namespace {

// Query parameters that tune a connection and carry nothing secret.
constexpr std::array<std::string_view, 14> PlainParameters = {
    "mode",        "latency",   "rcvlatency", "peerlatency", "pkt_size", "payload_size",
    "ttl",         "localport", "timeout",    "transtype",   "listen",   "connect_timeout",
    "buffer_size", "fifo_size"};

std::string MaskedQuery(std::string_view query) {
    std::string out;
    size_t from = 0;
    // The test is <= so that an empty part after a trailing '&' still gets its turn: "a=1&" has
    // size 4, the second pass starts at 4 and the result is "a=****&". After the last part, from
    // is size + 1 and the loop ends.
    while (from <= query.size()) {
        const size_t end = std::min(query.find('&', from), query.size());
        const std::string_view part = query.substr(from, end - from);
        // out alone is not enough: in "&a=1" the first part is empty and out with it, yet the '&'
        // must be kept.
        if (!out.empty() || from > 0) {
            out += '&';
        }
        const size_t equals = part.find('=');
        if (equals == std::string_view::npos) {
            // A part without '=' has no name to judge it by and could itself be a key, so it is
            // masked whole.
            out += part.empty() ? "" : MaskText;
        } else {
            const std::string_view name = part.substr(0, equals);
            out += name;
            out += '=';
            const bool plain = std::find(PlainParameters.begin(), PlainParameters.end(), name) !=
                               PlainParameters.end();
            out += plain ? part.substr(equals + 1) : std::string_view(MaskText);
        }
        from = end + 1;
    }
    return out;
}

} // namespace

std::string MaskedUrl(const std::string& url) {
    const size_t mark = url.find("://");
    if (mark == std::string::npos || mark == 0) {
        return url;
    }
    const std::string_view whole = url;
    const std::string_view scheme = whole.substr(0, mark);
    const size_t host_from = mark + 3;
    // Only the web's URLs have fragments: an SRT stream id starts with '#'.
    const bool web = scheme == "http" || scheme == "https";
    const size_t host_end =
        std::min(whole.find_first_of(web ? "/?#" : "/?", host_from), whole.size());
    std::string_view authority = whole.substr(host_from, host_end - host_from);
    std::string out(scheme);
    out += "://";
    // The last '@' ends the user part, so a password that holds an '@' is covered whole:
    // "u:p@w@host" becomes "u:****@host". With no colon, the entire user part is masked.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        const size_t colon = user.find(':');
        out += colon != std::string_view::npos ? std::string(user.substr(0, colon + 1)) + MaskText
                                               : std::string(MaskText);
        out += '@';
        authority = authority.substr(at + 1);
    }
    out += authority;

    std::string_view rest = whole.substr(host_end);
    const size_t fragment = web ? rest.find('#') : std::string_view::npos;
    const bool has_fragment = fragment != std::string_view::npos;
    const std::string_view before_fragment = rest.substr(0, fragment);
    const size_t question = before_fragment.find('?');
    std::string_view path = before_fragment.substr(0, question);
    if (!web) {
        // "/app/KEY...": the application stays, the rest goes.
        const size_t second = path.find('/', 1);
        // In "/app/KEY/x" second is 4: "/app/" is kept and a single MaskText replaces all that
        // follows. "/app/" has nothing after the slash and is shown unchanged.
        if (second != std::string_view::npos && second + 1 < path.size()) {
            out += path.substr(0, second + 1);
            out += MaskText;
        } else {
            out += path;
        }
    } else {
        out += path;
    }
    if (question != std::string_view::npos) {
        out += '?';
        out += MaskedQuery(before_fragment.substr(question + 1));
    }
    if (has_fragment) {
        out += '#';
        out += MaskText;
    }
    return out;
}

std::string WithoutSecrets(std::string text, std::span<const std::string> secrets) {
    for (const std::string& secret : secrets) {
        if (secret.size() < 4) {
            continue;
        }
        // The search resumes behind the inserted MaskText; starting again at the same place would
        // never end for a secret that MaskText itself contains, such as "****".
        for (size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + std::string_view(MaskText).size())) {
            text.replace(at, secret.size(), MaskText);
        }
    }
    return text;
}

} // namespace lumora::host
