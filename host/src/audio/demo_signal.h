// The built-in demo signal, synthesised in code so that a render works with nothing else on the
// machine: a lead voice and a kick on the first channel, a bass line and hats on the second,
// rests where a trace flattens, and loud stabs where both traces jump.
#pragma once

#include <memory>

#include "audio/audio_source.h"

namespace lumora::host {

inline constexpr int DemoSampleRate = 44100;
inline constexpr double DemoSeconds = 20.0;

std::unique_ptr<AudioSource> MakeDemoSignal();

// One stereo sample of the demo at sample index i (pure: the same index, the same values).
void DemoSample(int64_t i, float& upper, float& lower);

} // namespace lumora::host
