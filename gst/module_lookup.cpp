/*
 * Finds the default module, using this function's own address to identify the library it sits in.
 */
#include "module_lookup.h"

namespace lumora::gst {

std::string DefaultModulePath() {
    return host::ModuleBesideLibrary(reinterpret_cast<const void*>(&DefaultModulePath),
                                     LUMORA_GST_INSTALLED_MODULE)
        .string();
}

} // namespace lumora::gst
