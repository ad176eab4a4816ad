// lumora: a Linux host for Lumora visual plug-ins. A command's failure (a usage mistake, an error,
// an interrupt) is printed here, as one line on stderr (base/report.h) with the exit status that
// base/exit_status.h lists; by then the outputs' destructors have removed whatever was
// unfinished. Only a batch's failed inputs and the problems met while playing are printed as they
// happen, in the same form, since the command goes on.
#include <cstdio>
#include <variant>

#include "base/exit_status.h"
#include "base/host_error.h"
#include "base/interrupt.h"
#include "base/report.h"
#include "cli/command_line.h"
#include "commands/commands.h"
#include "render/progress_bar.h"

namespace {

using namespace lumora::host;

int Run(const CommandLine& command) {
    if (const auto* text = std::get_if<ShowText>(&command)) {
        std::fputs(text->text.c_str(), stdout);
        return ExitSuccess;
    }
    if (const auto* version = std::get_if<ShowVersion>(&command)) {
        return RunVersionCommand(*version);
    }
    if (const auto* mistake = std::get_if<UsageMistake>(&command)) {
        PrintProblem(mistake->message);
        return ExitUsage;
    }
    if (const auto* info = std::get_if<InfoOptions>(&command)) {
        return RunInfoCommand(*info);
    }
    if (const auto* play = std::get_if<PlayOptions>(&command)) {
        return RunPlayCommand(*play);
    }
    if (const auto* batch = std::get_if<RenderBatch>(&command)) {
        return RunRenderBatch(*batch);
    }
    if (const auto* stream = std::get_if<StreamOptions>(&command)) {
        return RunStreamCommand(*stream);
    }
    if (const auto* devices = std::get_if<DevicesOptions>(&command)) {
        return RunDevicesCommand(*devices);
    }
    return RunRenderCommand(std::get<RenderOptions>(command));
}

} // namespace

int main(int argc, char** argv) {
    InstallInterruptHandlers();
    try {
        return Run(ParseCommandLine(argc, argv));
    } catch (...) {
        const Failure failure = CurrentFailure();
        if (failure.status == ExitInterrupted && StderrIsTerminal()) {
            std::fputs("\r\x1b[K", stderr); // a fresh line where the progress bar was drawn
        }
        PrintProblem(failure.what);
        return failure.status;
    }
}
