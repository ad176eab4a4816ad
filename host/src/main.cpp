// lumora: a Linux host for Lumora visual plug-ins. Every message to the user is printed here, as
// one line on stderr with the exit status that base/exit_status.h lists; by then the outputs'
// destructors have removed whatever was unfinished.
#include <cstdio>
#include <exception>
#include <new>
#include <variant>

#include "base/exit_status.h"
#include "base/host_error.h"
#include "base/interrupt.h"
#include "base/message_line.h"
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
        std::fprintf(stderr, "lumora: %s\n", MessageLine(mistake->message).c_str());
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
    } catch (const Interrupted&) {
        // Start a fresh line when the progress bar was drawn.
        std::fputs(StderrIsTerminal() ? "\r\x1b[Klumora: interrupted; nothing written\n"
                                      : "lumora: interrupted; nothing written\n",
                   stderr);
        return ExitInterrupted;
    } catch (const HostError& e) {
        std::fprintf(stderr, "lumora: %s\n", MessageLine(e.what()).c_str());
        return ExitFailure;
    } catch (const std::bad_alloc&) {
        std::fputs("lumora: out of memory\n", stderr);
        return ExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumora: %s\n", MessageLine(e.what()).c_str());
        return ExitFailure;
    }
}
