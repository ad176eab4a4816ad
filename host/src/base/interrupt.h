// Ctrl-C and termination signals: the first one asks the render to stop; the render then
// unwinds normally, so every temporary file is removed and nothing appears under a final name.
#pragma once

namespace lumora::host {

void InstallInterruptHandlers();
bool InterruptRequested();
// Throws Interrupted when a signal has arrived.
void ThrowIfInterrupted();

} // namespace lumora::host
