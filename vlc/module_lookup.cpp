/*
 * Works out the default module's path from the library that contains DefaultModulePath's own
 * address.
 */
#include "module_lookup.h"

namespace lumora::vlc {

std::string DefaultModulePath() {
    return host::ModuleBesideLibrary(reinterpret_cast<const void*>(&DefaultModulePath),
                                     LUMORA_VLC_INSTALLED_MODULE)
        .string();
}

} // namespace lumora::vlc
