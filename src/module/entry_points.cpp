/*
 * Forwards the host's calls to one shared TheShow, which reset, drawing and mode toggling all act
 * on; the idle hooks leave it alone.
 */
#include "entry_points.h"

#include "floating_point_mode.h"
#include "random_source.h"
#include "show.h"

namespace lumora {

// Sets the show's floating-point mode on the calling thread and leaves it so.
void LUMORA_CDECL ResetShow() noexcept {
    // Written first, so the state reset below already runs under this mode.
    WriteFloatingPointMode(ShowFloatingPointMode);
    ResetShowState(TheShow);
    SeedRandomSourceFromClock();
}

bool LUMORA_CDECL DrawFrame(LumoraPixel* Pixels, int32_t Width, int32_t Height, int32_t Pitch,
                            const HostSampleRecord* Record) noexcept {
    // A named object, so it lasts until the return and spans the whole AdvanceShow call.
    const ShowFloatingPointScope show_mode;
    AdvanceShow(TheShow, Frame{Pixels, Width, Height, Pitch, Record});
    return true;
}

bool LUMORA_CDECL ToggleMode() noexcept {
    ToggleShowMode(TheShow);
    return true;
}

bool LUMORA_CDECL IdleHookA() noexcept {
    return true;
}
bool LUMORA_CDECL IdleHookB() noexcept {
    return true;
}
bool LUMORA_CDECL IdleHookC() noexcept {
    return true;
}
bool LUMORA_CDECL IdleHookD() noexcept {
    return true;
}

} // namespace lumora
