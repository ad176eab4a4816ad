// A URL as messages, progress events and logs may show it: a stream key or a password never
// appears. What hides it: the password of user:password@; in every URL but the web's (http://,
// https://), every part of the path after the first, as RTMP's key follows the application
// (rtmp://host/app/**** for rtmp://host/app/KEY); the value of every query parameter but the few
// that only tune a connection (mode, latency, ...); a web URL's fragment. A name without a scheme
// (a file, a folder) is shown as it is.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace lumora::host {

inline constexpr const char* MaskText = "****";

std::string MaskedUrl(const std::string& url);

// The secrets a URL holds, each part that MaskedUrl hides (empty ones left out): what to hide
// wherever else a message quotes them.
std::vector<std::string> UrlSecrets(const std::string& url);

// text as a message, progress event or log may show it, the last guard before a line leaves:
// every URL in it (a word with a scheme and "://") masked as MaskedUrl masks it, and every
// occurrence elsewhere of what those URLs hold as secrets, and of each of `secrets` (a key read
// from a file, say), replaced by MaskText. Empty secrets and secrets shorter than 4 characters
// are left alone outside the URLs themselves.
std::string WithoutSecrets(std::string text, std::span<const std::string> secrets = {});

} // namespace lumora::host
