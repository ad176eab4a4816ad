// The module's one export and the descriptor it answers.
#include "entry_points.h"
#include "lumora/plugin.h"

namespace {

constexpr PluginDescriptor Descriptor{
    1,                               // LeadWord
    "Lumora visual plugin by KQ-TX", // DisplayName
    7,                               // FlagWord
    lumora::ResetShow,
    lumora::DrawFrame,
    lumora::IdleHookA,
    lumora::IdleHookB,
    lumora::IdleHookC,
    lumora::ToggleMode,
    lumora::IdleHookD,
};

} // namespace

// Defined against the prototype in the boundary header, so its type is checked.
extern "C" LUMORA_EXPORT const PluginDescriptor* LUMORA_CDECL QueryModule(void) {
    return &Descriptor;
}
