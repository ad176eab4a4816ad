#include "output/atomic_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/host_error.h"
#include "output/beside_output.h"
#include "output/output_lock.h"

namespace lumora::host {

namespace fs = std::filesystem;

namespace {

// How often one output tries again: a temporary name another writer holds, or a folder another
// render took back between its making and its use (each time that render made and removed it).
constexpr int kRetries = 100;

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
        RemoveAbandoned(path);
        throw OutputExists("output " + path.string() + " already exists (use -y to overwrite)");
    }
}

// Makes dir and any missing folders above it; returns the topmost folder it made (empty when
// dir was there).
static fs::path MakeDirectories(const fs::path& dir) {
    std::error_code ec;
    fs::path topmost;
    for (fs::path at = dir; !at.empty() && !fs::exists(fs::symlink_status(at, ec));
         at = at.parent_path()) {
        topmost = at;
        if (at == at.parent_path()) {
            break;
        }
    }
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        throw HostError("cannot make output directory " + dir.string() + ": " +
                        (ec ? ec.message() : std::string("not a directory")));
    }
    return topmost;
}

AtomicOutput::AtomicOutput(fs::path final_path, bool force, bool make_folder, Claim claim)
    : final_(std::move(final_path)) {
    CheckOverwrite(final_, force);
    const fs::path dir = final_.has_parent_path() ? final_.parent_path() : fs::path(".");
    if (make_folder) {
        made_ = MakeDirectories(dir);
    } else if (std::error_code ec; !fs::is_directory(dir, ec)) {
        throw HostError("output directory " + dir.string() + " does not exist");
    }
    if (claim == Claim::Locked) {
        for (int attempt = 0; !lock_; ++attempt) {
            try {
                lock_ = std::make_unique<OutputLock>(final_);
            } catch (const OutputBusy&) {
                throw;
            } catch (const HostError&) {
                if (!MakeFolderAgain(dir, make_folder, attempt)) {
                    throw;
                }
            }
        }
        // The last holder may have finished it just now.
        CheckOverwrite(final_, force);
        lock_->RemovePrevious(); // what a killed writer left
    }
    // Hidden, beside the final name (so the rename stays on one file system), and unique, also
    // among machines that share the folder: never a name another writer may still be using.
    for (int attempt = 0;; ++attempt) {
        temp_ = host::TempPath(final_, attempt);
        if (lock_) {
            lock_->Record(temp_); // before it exists, so that no moment leaves it unrecorded
        }
        const int fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            return;
        }
        const int error = errno;
        if (error == ENOENT && MakeFolderAgain(dir, make_folder, attempt)) {
            continue;
        }
        if (error != EEXIST || attempt > kRetries) {
            lock_.reset(); // its file is in the folder
            RemoveMadeDirectories();
            throw HostError("cannot write to " + dir.string() + ": " + std::strerror(error));
        }
    }
}

// Another render that made the folder took it back, empty, just now: makes it again, unless this
// output may not make folders, has tried too often, or the folder is there (the failure was
// something else). False when the caller must give up.
bool AtomicOutput::MakeFolderAgain(const fs::path& dir, bool make_folder, int attempt) {
    if (std::error_code ec; !make_folder || attempt > kRetries || fs::is_directory(dir, ec)) {
        return false;
    }
    const fs::path made = MakeDirectories(dir);
    if (made_.empty()) {
        made_ = made;
    }
    return true;
}

AtomicOutput::~AtomicOutput() {
    if (!committed_) {
        unlink(temp_.c_str());
        lock_.reset(); // its file is in the folder
        RemoveMadeDirectories();
    }
}

// The folders this output made, from its own up to the topmost, each while it is empty (another
// render may be writing into them).
void AtomicOutput::RemoveMadeDirectories() const {
    if (made_.empty()) {
        return;
    }
    std::error_code ec;
    for (fs::path at = final_.parent_path(); !at.empty(); at = at.parent_path()) {
        if (!fs::remove(at, ec) || at == made_) {
            return;
        }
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
