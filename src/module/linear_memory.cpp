// WebAssembly only: a JavaScript host reads and writes the module's linear memory but cannot
// place anything in it by itself, so it takes the pixel buffer and the sample record that it
// lends to DrawFrame from the module's own allocator.
#include <cstdlib>

#include "lumora/plugin.h"

extern "C" LUMORA_EXPORT void* LUMORA_CDECL LumoraAllocate(size_t bytes) {
    return std::malloc(bytes);
}

extern "C" LUMORA_EXPORT void LUMORA_CDECL LumoraRelease(void* block) {
    std::free(block);
}
