// Connections over TLS (rtmps://, https://, and an https:// a server redirects to) check who
// answers: FFmpeg alone would hand a stream key or a password to any server on the way.
#pragma once

#include <string>

struct AVDictionary;

namespace lumora::host {

// Asks the connection that options open to check the server's certificate: it must chain to an
// authority the system trusts, or to one in ca_file when it is not empty (a private server's own
// certificate), and name the URL's host. Plain connections ignore it.
void AskPeerCheck(AVDictionary** options, const std::string& ca_file);

} // namespace lumora::host
