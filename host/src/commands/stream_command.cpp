// lumora stream: load the module, put the key into the output's URL, and run the session.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "base/host_error.h"
#include "commands/commands.h"
#include "module/module_loader.h"
#include "stream/stream_report.h"
#include "stream/stream_session.h"

namespace lumora::host {

namespace {

// The key from --key-file (its first line) or the environment; empty when neither gives one.
std::string StreamKey(const StreamOptions& o) {
    if (!o.key_file.empty()) {
        std::ifstream file(o.key_file);
        std::string key;
        if (!file || !std::getline(file, key)) {
            throw HostError("--key-file " + o.key_file + ": cannot read a key from it");
        }
        while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) {
            key.pop_back();
        }
        if (key.empty()) {
            throw HostError("--key-file " + o.key_file + ": its first line is empty");
        }
        return key;
    }
    const char* key = std::getenv(StreamKeyVariable);
    return key != nullptr ? key : "";
}

// The output's URL with the key: RTMP's last path part, SRT's stream id.
std::string WithKey(const StreamOptions& o, const std::string& key) {
    if (key.empty()) {
        return o.output;
    }
    if (o.target == StreamTarget::Rtmp) {
        return o.output + (o.output.ends_with('/') ? "" : "/") + key;
    }
    if (o.target == StreamTarget::Srt) {
        return o.output + (o.output.find('?') == std::string::npos ? "?" : "&") + "streamid=" + key;
    }
    throw HostError("a stream key goes only with rtmp://, rtmps:// or srt:// outputs");
}

// What no line may show: the key, and what the URL itself holds as secrets (a password, the
// parts of an RTMP path after the application).
std::vector<std::string> Secrets(const StreamOptions& o, const std::string& key) {
    std::vector<std::string> secrets = {key};
    const std::string& url = o.output;
    const size_t mark = url.find("://");
    if (mark == std::string::npos) {
        return secrets;
    }
    const size_t host_end = url.find('/', mark + 3);
    const std::string authority = url.substr(mark + 3, host_end - (mark + 3));
    if (const size_t at = authority.rfind('@'); at != std::string::npos) {
        const std::string user = authority.substr(0, at);
        const size_t colon = user.find(':');
        secrets.push_back(colon == std::string::npos ? user : user.substr(colon + 1));
    }
    if (o.target == StreamTarget::Rtmp && host_end != std::string::npos) {
        const size_t app_end = url.find('/', host_end + 1);
        if (app_end != std::string::npos && app_end + 1 < url.size()) {
            secrets.push_back(url.substr(app_end + 1));
        }
    }
    return secrets;
}

} // namespace

int RunStreamCommand(const StreamOptions& o) {
    const PluginModule module(PluginPath(o.plugin));
    module.RequireEntryPoints(false);
    const std::string key = StreamKey(o);
    StreamReport report(o.progress, Secrets(o, key));
    RunStreamSession(module.Descriptor(), o, WithKey(o, key), report);
    return ExitSuccess;
}

} // namespace lumora::host
