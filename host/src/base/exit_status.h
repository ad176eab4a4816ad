// The program's exit statuses, as `lumora --help` and the README list them.
#pragma once

namespace lumora::host {

inline constexpr int ExitSuccess = 0;
// The command ran and failed: input, plug-in, encoder or output (HostError).
inline constexpr int ExitFailure = 1;
// The command line cannot be run as written: nothing was loaded, read or written.
inline constexpr int ExitUsage = 2;
// Ctrl-C or a termination signal: 128 + SIGINT.
inline constexpr int ExitInterrupted = 130;

} // namespace lumora::host
