// A failure the user can act on. main() prints it as one line, "lumora: <what>", and exits with
// ExitFailure; everything that was being written is removed on the way out. The command-line
// parser catches it from the option parsers and answers a usage mistake instead.
#pragma once

#include <stdexcept>
#include <string>

namespace lumora::host {

class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An output that exists already and may not be overwritten (no -y). A batch skips that input.
class OutputExists : public HostError {
  public:
    using HostError::HostError;
};

// Ctrl-C or a termination signal arrived; the command stops (a render leaves no output behind)
// and main() prints what, with ExitInterrupted.
class Interrupted : public HostError {
  public:
    explicit Interrupted(const std::string& what = "interrupted; nothing written")
        : HostError(what) {}
};

} // namespace lumora::host
