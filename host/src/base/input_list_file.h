// A list of inputs in a file, as --inputs-from names it (render's batch, stream's playlist).
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace lumora::host {

// One path a line, as written (relative paths are relative to the working folder, not to the
// list); blank lines and lines starting with # are skipped, a trailing carriage return is
// dropped. Throws HostError naming the list when it cannot be read.
std::vector<std::string> ReadInputList(std::istream& list, const std::string& name);

// The list FILE, or standard_input for "-".
std::vector<std::string> ReadInputList(const std::string& file, std::istream& standard_input);

} // namespace lumora::host
