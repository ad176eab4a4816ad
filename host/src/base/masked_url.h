// A URL as messages, progress events and logs may show it: a stream key or a password never
// appears. What hides it: the password of user:password@; but in http(s) URLs, every part of the
// path after the first, as RTMP's key follows the application (rtmp://host/app/**** for
// rtmp://host/app/KEY); the value of every query parameter but the few that only tune a
// connection (mode, latency, ...); a web URL's fragment. A name without a scheme (a file, a
// folder) is shown as it is.
#pragma once

#include <span>
#include <string>

namespace lumora::host {

inline constexpr const char* MaskText = "****";

std::string MaskedUrl(const std::string& url);

// text with every occurrence of each secret (a key read from a file, say) replaced by MaskText:
// the last guard before a line leaves, for what a library may have quoted. Empty secrets and
// secrets shorter than 4 characters are left alone.
std::string WithoutSecrets(std::string text, std::span<const std::string> secrets);

} // namespace lumora::host
