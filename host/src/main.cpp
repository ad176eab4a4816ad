// lumora: a Linux host for Lumora visual plug-ins. Every failure ends here as one line on
// stderr and a non-zero exit status; the outputs' destructors have removed what was unfinished.
#include <cstdio>
#include <exception>
#include <new>

#include "command_line.h"
#include "commands.h"
#include "host_error.h"
#include "interrupt.h"
#include "progress_bar.h"

int main(int argc, char** argv) {
    using namespace lumora::host;
    InstallInterruptHandlers();
    try {
        const Command command = ParseCommandLine(argc, argv);
        if (const auto* exit = std::get_if<ExitNow>(&command)) {
            return exit->status;
        }
        if (const auto* info = std::get_if<InfoCommand>(&command)) {
            return RunInfo(*info);
        }
        return RunRender(std::get<RenderCommand>(command));
    } catch (const Interrupted&) {
        // Start a fresh line when the progress bar was drawn.
        std::fputs(StderrIsTerminal() ? "\r\x1b[Klumora: interrupted; nothing written\n"
                                      : "lumora: interrupted; nothing written\n",
                   stderr);
        return 130;
    } catch (const HostError& e) {
        std::fprintf(stderr, "lumora: %s\n", e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fputs("lumora: out of memory\n", stderr);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumora: %s\n", e.what());
        return 1;
    }
}
