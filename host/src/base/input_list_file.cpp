/*
 * Reads input paths from a named file or standard input; both sources go through the same line
 * loop.
 */
#include "base/input_list_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/host_error.h"

namespace lumora::host {

namespace {

bool Blank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

std::vector<std::string> ReadInputList(std::istream& list, const std::string& name) {
    std::vector<std::string> inputs;
    std::string line;
    while (std::getline(list, line)) {
        // getline removes only the \n of a CRLF ending.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Blank is true for an empty line, so front() has a character to look at.
        if (Blank(line) || line.front() == '#') {
            continue;
        }
        inputs.push_back(line);
    }
    // End of file also ends the loop but leaves bad() false.
    if (list.bad()) {
        throw HostError("--inputs-from " + name + ": cannot read the list");
    }
    return inputs;
}

std::vector<std::string> ReadInputList(const std::string& file, std::istream& standard_input) {
    if (file == "-") {
        return ReadInputList(standard_input, "- (standard input)");
    }
    // With ec, a missing path gives false instead of throwing, and the open below reports it.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        throw HostError("--inputs-from " + file + ": is a directory, not a list of files");
    }
    std::ifstream list(file);
    if (!list) {
        throw HostError("--inputs-from " + file + ": cannot open the list");
    }
    return ReadInputList(list, file);
}

} // namespace lumora::host
