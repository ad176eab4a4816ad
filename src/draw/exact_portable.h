// The extended steps in the software extended format (src/exact): integer arithmetic only, so
// they give the x87's bits on any processor and under any floating-point mode.
#pragma once

#include "portable_steps.h"

namespace lumora {

using exact::Add;
using exact::Divide;
using exact::PackExtended;
using exact::Subtract;

} // namespace lumora
