// Every message to the user about a problem: one line on stderr, "lumora: " and the words with
// any control character escaped (base/message_line.h) and every secret of a URL it quotes masked
// (base/masked_url.h). main() prints a command's failure here
// with its exit status; a batch's failed input and a problem during play are printed the same way
// as they happen, and the command goes on.
#pragma once

#include <string>
#include <string_view>

namespace lumora::host {

// "lumora: <what>" as one line, without the line break.
std::string ProblemLine(std::string_view what);
void PrintProblem(std::string_view what);

// What a failure means to the user: its words and the exit status (base/exit_status.h).
struct Failure {
    std::string what;
    int status;
};

// The failure of the exception being handled; call it only inside a catch block.
Failure CurrentFailure();

} // namespace lumora::host
