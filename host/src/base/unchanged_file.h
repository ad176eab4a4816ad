// A file that must stay as it was while it is read: its identity (device, inode), size and
// modification time are noted when it is opened and compared before the result is committed.
// A sound file truncated or rewritten during a render would otherwise read as silence from that
// point on, and the render would succeed with a picture and a sound track cut short.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/host_error.h"

namespace lumora::host {

class UnchangedFile {
  public:
    // what: how messages name the file ("audio file"). An empty path, or anything but a regular
    // file (a pipe's time moves as it is written), watches nothing.
    UnchangedFile(std::filesystem::path path, std::string what)
        : path_(std::move(path)), what_(std::move(what)), noted_(Stat()) {
        if (!S_ISREG(noted_.st_mode)) {
            path_.clear();
        }
    }

    // Throws HostError when the file is gone or differs from when it was noted.
    void Check() const {
        if (path_.empty()) {
            return;
        }
        const struct stat now = Stat();
        if (now.st_dev != noted_.st_dev || now.st_ino != noted_.st_ino ||
            now.st_size != noted_.st_size || now.st_mtim.tv_sec != noted_.st_mtim.tv_sec ||
            now.st_mtim.tv_nsec != noted_.st_mtim.tv_nsec) {
            throw HostError(what_ + " " + path_.string() + " changed while it was being read");
        }
    }

  private:
    struct stat Stat() const {
        struct stat status {};
        if (!path_.empty() && stat(path_.c_str(), &status) != 0) {
            status.st_ino = 0; // gone: never equal to a file's identity
            status.st_size = -1;
        }
        return status;
    }

    std::filesystem::path path_;
    std::string what_;
    struct stat noted_;
};

} // namespace lumora::host
