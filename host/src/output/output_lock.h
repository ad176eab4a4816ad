// An exclusive claim on one output's name while it is written, so that two processes given the
// same output (two workers of a batch engine, two runs side by side) never both write it: an
// flock on the hidden file ".NAME.lock" beside the output, in the same folder, so that every
// machine that shares the folder sees it (over NFS, Linux takes it as a lock on the server).
// The kernel releases it when its holder ends in any way, SIGKILL included: a lock file nobody
// holds is a leftover, and whoever takes it next removes what its last holder left, whose name
// the lock file holds.
#pragma once

#include <filesystem>

#include "base/host_error.h"

namespace lumora::host {

// Another process holds the output's lock: it is being written right now. A batch skips it.
class OutputBusy : public HostError {
  public:
    using HostError::HostError;
};

class OutputLock {
  public:
    // Throws OutputBusy when another process holds it, HostError when it cannot be made.
    explicit OutputLock(const std::filesystem::path& output);
    ~OutputLock(); // removes the lock file, then releases it
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // The holder's temporary file beside the output, kept in the lock file while it is written.
    void Record(const std::filesystem::path& temp);
    // Removes the temporary file that the last holder recorded (it ended without letting go).
    void RemovePrevious();

  private:
    std::filesystem::path output_;
    std::filesystem::path path_;
    int fd_ = -1;
};

// Removes what a killed writer left beside an output that another run finished since (its
// temporary file and ".NAME.lock"), when nobody holds the lock: one look when there is nothing.
void RemoveAbandoned(const std::filesystem::path& output);

} // namespace lumora::host
