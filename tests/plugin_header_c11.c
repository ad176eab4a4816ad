/* The boundary header alone, compiled as strict C11: it must stand on its own, and its layout
 * assertions hold on this target. */
#include "lumora/plugin.h"
