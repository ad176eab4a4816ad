/*
 * Turns one set of render options and a list of inputs into one set of options per input.
 * BatchRenders copies the pattern, lets FillOutputName complete both file names, and claims each
 * file under its FileKey, so a clash is found before any render starts.
 */
#include "cli/batch_names.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "base/host_error.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// The search goes on after the inserted value, so a value that contains the key is not expanded
// again. The key must not be empty.
void ReplaceAll(std::string& text, const std::string& key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
    }
}

// Two names of one file compare equal: relative or absolute, with "." or ".." on the way, or
// through a link to a folder.
std::string FileKey(const std::string& name) {
    // When the links cannot be resolved, the key falls back to the absolute path with "." and ".."
    // removed by text alone.
    std::error_code ec;
    const fs::path absolute = fs::absolute(name, ec);
    const fs::path canonical = fs::weakly_canonical(absolute, ec);
    return (ec ? absolute.lexically_normal() : canonical).string();
}

std::string InputLabel(const std::string& input) {
    return input.empty() ? "the demo signal" : input;
}

} // namespace

// For the pattern "out/{index}-{name}.mp4", the input "a/song.flac" and index 2, this gives
// "out/2-song.mp4". An empty pattern stays empty, which is how a render without a sheet is
// recognised later.
std::string FillOutputName(const std::string& pattern, const std::string& input, int index) {
    std::string name = pattern;
    ReplaceAll(name, "{name}", input.empty() ? "demo" : fs::path(input).stem().string());
    ReplaceAll(name, "{index}", std::to_string(index));
    return name;
}

std::vector<RenderOptions> BatchRenders(const RenderOptions& pattern,
                                        const std::vector<std::string>& inputs) {
    std::vector<RenderOptions> renders;
    std::map<std::string, std::string> writers; // file -> the input that writes it
    const auto claim = [&](const std::string& file, const std::string& input) {
        // emplace leaves an existing entry alone, so on a clash at->second is the earlier input.
        // With "out/{name}.mp4", a/x.wav and b/x.wav both claim out/x.mp4 and the second one
        // throws.
        const auto [at, fresh] = writers.emplace(FileKey(file), input);
        if (!fresh) {
            throw HostError(InputLabel(at->second) + " and " + InputLabel(input) +
                            " would both write " + file +
                            " (put {name} or {index} in the output's name)");
        }
    };
    // No inputs at all still make one render: the empty name stands for the demo signal and gets
    // index 1.
    const std::vector<std::string> each = inputs.empty() ? std::vector<std::string>{""} : inputs;
    for (size_t i = 0; i < each.size(); ++i) {
        RenderOptions render = pattern;
        const int index = static_cast<int>(i) + 1;
        render.audio = each[i];
        render.output = FillOutputName(pattern.output, each[i], index);
        render.sheet = FillOutputName(pattern.sheet, each[i], index);
        // The null format writes no output file, so several inputs may share its name; their
        // sheets are still claimed.
        if (render.format != OutputFormat::Null) {
            claim(render.output, each[i]);
        }
        if (!render.sheet.empty()) {
            claim(render.sheet, each[i]);
        }
        renders.push_back(std::move(render));
    }
    return renders;
}

} // namespace lumora::host
