#include "base/interrupt.h"

#include <csignal>

#include "base/host_error.h"

namespace lumora::host {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

} // namespace

void InstallInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocked write returns so the loop can look
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    // A dead encoder shows up as EPIPE from write, which the sink reports.
    std::signal(SIGPIPE, SIG_IGN);
}

bool InterruptRequested() {
    return interrupted != 0;
}

void ThrowIfInterrupted() {
    if (InterruptRequested()) {
        throw Interrupted();
    }
}

} // namespace lumora::host
