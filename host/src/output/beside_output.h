// The hidden files beside an output while it is written, named here alone: the temporary file
// ".NAME.part-PID-N" that becomes the output at its rename, and the lock file ".NAME.lock". Both
// sit in the output's folder (the rename stays on one file system, and every machine that shares
// the folder sees the lock).
#pragma once

#include <filesystem>
#include <string_view>

namespace lumora::host {

// This process's temporary file for output, its attempt-th name (a name taken is tried again
// with the next).
std::filesystem::path TempPath(const std::filesystem::path& output, int attempt);
// Whether name (a file name, no folder) is a temporary file of output, of any process.
bool IsTempOf(const std::filesystem::path& output, std::string_view name);

std::filesystem::path LockPath(const std::filesystem::path& output);

} // namespace lumora::host
