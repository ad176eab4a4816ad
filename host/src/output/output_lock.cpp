#include "output/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "output/beside_output.h"

namespace lumora::host {

namespace fs = std::filesystem;

OutputLock::OutputLock(const fs::path& output) : output_(output), path_(LockPath(output)) {
    // A holder removes the file before it lets go; whoever was waiting on that file then holds
    // a lock on a name that is gone, and tries again on the file that now has the name.
    for (;;) {
        fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            throw HostError("cannot lock " + output.string() + " (" + path_.string() +
                            "): " + std::strerror(errno));
        }
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd_);
            fd_ = -1;
            if (error == EWOULDBLOCK) {
                throw OutputBusy("output " + output.string() +
                                 " is being written by another process");
            }
            throw HostError("cannot lock " + output.string() + " (" + path_.string() +
                            "): " + std::strerror(error));
        }
        struct stat held {};
        struct stat named {};
        if (fstat(fd_, &held) == 0 && stat(path_.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return;
        }
        close(fd_);
        fd_ = -1;
    }
}

void OutputLock::Record(const fs::path& temp) {
    const std::string name = temp.filename().native();
    if (ftruncate(fd_, 0) != 0 ||
        pwrite(fd_, name.data(), name.size(), 0) != static_cast<ssize_t>(name.size())) {
        throw HostError("cannot write " + path_.string() + ": " + std::strerror(errno));
    }
}

void OutputLock::RemovePrevious() {
    char text[4096];
    const ssize_t size = pread(fd_, text, sizeof text, 0);
    if (size <= 0) {
        return;
    }
    // Only a temporary file of this output, beside it, whatever else the file holds.
    const std::string name(text, static_cast<size_t>(size));
    if (!IsTempOf(output_, name)) {
        return;
    }
    unlink((output_.has_parent_path() ? output_.parent_path() / name : fs::path(name)).c_str());
}

void RemoveAbandoned(const fs::path& output) {
    std::error_code ec;
    if (!fs::exists(LockPath(output), ec)) {
        return;
    }
    try {
        OutputLock lock(output); // removes the lock file as it goes
        lock.RemovePrevious();
    } catch (const HostError&) {
        // Held: its writer is alive. Anything else: left for the run that writes it.
    }
}

OutputLock::~OutputLock() {
    unlink(path_.c_str());
    close(fd_);
}

} // namespace lumora::host
