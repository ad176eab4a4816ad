/*
 * Finds the module's path from this library's own location.
 */
#include "module_lookup.h"

namespace lumora::obs {

// Its own address identifies the library.
std::string DefaultModulePath() {
    return host::ModuleBesideLibrary(reinterpret_cast<const void*>(&DefaultModulePath),
                                     LUMORA_OBS_INSTALLED_MODULE)
        .string();
}

} // namespace lumora::obs
