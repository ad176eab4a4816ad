// The seven entry points the descriptor hands the host.
#pragma once

#include "lumora/plugin.h"

namespace lumora {

void LUMORA_CDECL ResetShow() noexcept;
bool LUMORA_CDECL DrawFrame(LumoraPixel* Pixels, int32_t Width, int32_t Height, int32_t Pitch,
                            const HostSampleRecord* Record) noexcept;
bool LUMORA_CDECL ToggleMode() noexcept;
// Idle hooks do nothing and answer true.
bool LUMORA_CDECL IdleHookA() noexcept;
bool LUMORA_CDECL IdleHookB() noexcept;
bool LUMORA_CDECL IdleHookC() noexcept;
bool LUMORA_CDECL IdleHookD() noexcept;

} // namespace lumora
