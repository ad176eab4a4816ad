/*
 * Spells the hidden names beside an output and recognises them again: IsTempOf accepts just the
 * form that TempPath writes, so a change to one needs the same change in the other.
 */
#include "output/beside_output.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// ".NAME." then what follows. Built by appending: GCC 12 at -O3 sees a false overlap in a chain
// of string concatenations starting from a literal.
std::string HiddenPrefix(const fs::path& output) {
    std::string name = ".";
    name += output.filename().native();
    name += '.';
    return name;
}

// An output without a folder gives a bare name, relative to the working directory like the output
// itself.
fs::path InFolderOf(const fs::path& output, const std::string& name) {
    return output.has_parent_path() ? output.parent_path() / name : fs::path(name);
}

constexpr std::string_view kPart = "part-";

// all_of is true for an empty range, so empty text is refused first.
bool IsNumber(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

fs::path TempPath(const fs::path& output, int attempt) {
    std::string name = HiddenPrefix(output);
    name += kPart;
    name += std::to_string(getpid());
    name += '-';
    name += std::to_string(attempt);
    return InFolderOf(output, name);
}

bool IsTempOf(const fs::path& output, std::string_view name) {
    std::string prefix = HiddenPrefix(output);
    prefix += kPart;
    if (!name.starts_with(prefix)) {
        return false;
    }
    // For out.mp4, .out.mp4.part-812-0 leaves 812-0 and passes; 812 has no dash and 812-0-1 leaves
    // 0-1 after the first dash, so both fail.
    const std::string_view numbers = name.substr(prefix.size());
    const size_t dash = numbers.find('-');
    return dash != std::string_view::npos && IsNumber(numbers.substr(0, dash)) &&
           IsNumber(numbers.substr(dash + 1));
}

fs::path LockPath(const fs::path& output) {
    return InFolderOf(output, HiddenPrefix(output) + "lock");
}

} // namespace lumora::host
