// lumora stream: load the module, put the key into the output's URL, and run the session.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/exit_status.h"
#include "base/host_error.h"
#include "base/masked_url.h"
#include "commands/commands.h"
#include "module/module_loader.h"
#include "stream/stream_report.h"
#include "stream/stream_session.h"

namespace lumora::host {

namespace {

// The key from --key-file (its first line) or the environment; empty when neither gives one.
std::string StreamKey(const StreamOptions& stream) {
    if (!stream.key_file.empty()) {
        std::ifstream file(stream.key_file);
        std::string key;
        if (!file || !std::getline(file, key)) {
            throw HostError("--key-file " + stream.key_file + ": cannot read a key from it");
        }
        while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) {
            key.pop_back();
        }
        if (key.empty()) {
            throw HostError("--key-file " + stream.key_file + ": its first line is empty");
        }
        return key;
    }
    const char* key = std::getenv(StreamKeyVariable);
    return key != nullptr ? key : "";
}

// The output's URL with the key: RTMP's last path part, SRT's stream id.
std::string WithKey(const StreamOptions& stream, const std::string& key) {
    const std::string& output = stream.output;
    if (key.empty()) {
        return output;
    }
    const StreamTarget target = stream.session.output.target;
    if (target == StreamTarget::Rtmp) {
        return output + (output.ends_with('/') ? "" : "/") + key;
    }
    if (target == StreamTarget::Srt) {
        return output + (output.find('?') == std::string::npos ? "?" : "&") + "streamid=" + key;
    }
    throw HostError("a stream key goes only with rtmp://, rtmps:// or srt:// outputs");
}

// What no line may show: the key, and what the URL with it holds as secrets (a password, the
// parts of an RTMP path after the application, SRT's stream id).
std::vector<std::string> Secrets(const std::string& url, const std::string& key) {
    std::vector<std::string> secrets = UrlSecrets(url);
    secrets.push_back(key);
    return secrets;
}

} // namespace

int RunStreamCommand(const StreamOptions& stream) {
    const PluginModule module(PluginPath(stream.plugin));
    module.RequireEntryPoints(false);
    const std::string key = StreamKey(stream);
    const std::string url = WithKey(stream, key);
    StreamReport report(stream.progress, Secrets(url, key));
    RunStreamSession(module.Descriptor(), stream.session, url, report);
    return ExitSuccess;
}

} // namespace lumora::host
