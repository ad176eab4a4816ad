// `lumora devices` linked alone: its command with the sound layer and the layers below it, none
// of the player's window. That this program links is the check; it runs like `lumora devices`.
#include <cstdio>
#include <exception>

#include "base/exit_status.h"
#include "commands/commands.h"

int main() {
    try {
        return lumora::host::RunDevicesCommand({});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumora: %s\n", e.what());
        return lumora::host::ExitFailure;
    }
}
