// A failure the user can act on. main() prints it as one line, "lumora: <what>", and exits
// non-zero; everything that was being written is removed on the way out.
#pragma once

#include <stdexcept>
#include <string>

namespace lumora::host {

class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Ctrl-C or a termination signal arrived; the render stops and leaves no output behind.
class Interrupted : public HostError {
  public:
    Interrupted() : HostError("interrupted") {}
};

} // namespace lumora::host
