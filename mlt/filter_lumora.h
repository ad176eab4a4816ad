// The MLT filter `lumora` (MLT's C interface): made by filter_lumora_init, which MLT's
// repository calls through the module's registration (lumora_mlt.cpp).
#pragma once

#include <framework/mlt.h>

namespace lumora::mlt {

// A new filter, or nullptr when MLT cannot make one.
mlt_filter NewFilter(mlt_profile profile);

} // namespace lumora::mlt
