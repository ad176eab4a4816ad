#include "output/atomic_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/host_error.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// ".NAME.part-PID-ATTEMPT". Built by appending: GCC 12 at -O3 sees a false overlap in a chain
// of string concatenations starting from a literal.
std::string TempName(const fs::path& final_path, int attempt) {
    std::string name = ".";
    name += final_path.filename().native();
    name += ".part-";
    name += std::to_string(getpid());
    name += '-';
    name += std::to_string(attempt);
    return name;
}

} // namespace

void CheckOverwrite(const fs::path& path, bool force) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status)) {
        return;
    }
    if (fs::is_directory(status)) {
        throw HostError("output " + path.string() + " is a directory");
    }
    if (!force) {
        throw OutputExists("output " + path.string() + " already exists (use -y to overwrite)");
    }
}

AtomicOutput::AtomicOutput(fs::path final_path, bool force) : final_(std::move(final_path)) {
    CheckOverwrite(final_, force);
    const fs::path dir = final_.has_parent_path() ? final_.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        throw HostError("output directory " + dir.string() + " does not exist");
    }
    // Hidden, beside the final name (so the rename stays on one file system), and unique.
    for (int attempt = 0;; ++attempt) {
        temp_ = dir / TempName(final_, attempt);
        const int fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            return;
        }
        if (errno != EEXIST || attempt > 100) {
            throw HostError("cannot write to " + dir.string() + ": " + std::strerror(errno));
        }
    }
}

AtomicOutput::~AtomicOutput() {
    if (!committed_) {
        unlink(temp_.c_str());
    }
}

void AtomicOutput::Commit() {
    if (rename(temp_.c_str(), final_.c_str()) != 0) {
        throw HostError("cannot rename " + temp_.string() + " to " + final_.string() + ": " +
                        std::strerror(errno));
    }
    committed_ = true;
}

TempFile::TempFile(const std::string& suffix) {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) {
        dir = "/tmp";
    }
    std::string name = (dir / ("lumora-XXXXXX" + suffix)).string();
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        throw HostError("cannot create a temporary file in " + dir.string() + ": " +
                        std::strerror(errno));
    }
    close(fd);
    path_ = name;
}

TempFile::~TempFile() {
    unlink(path_.c_str());
}

} // namespace lumora::host
