// The boundary header alone, compiled as strict C++20: it must stand on its own, and its layout
// assertions hold on this target.
#include "lumora/plugin.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(&QueryModule), LumoraQueryModuleFn>,
              "the prototype and the type a host calls it through agree");
