// lumora_demo_samples OUT.wav: the whole built-in demo signal, written as the render writes a
// song's sound track for the encoder (32-bit float stereo WAV), for the page's copy of the
// generator to be compared with (web/tests/demo-signal.mjs).
#include <cstdio>
#include <exception>

#include "audio/audio_file.h"
#include "audio/demo_signal.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumora_demo_samples OUT.wav\n");
        return 2;
    }
    try {
        const auto demo = lumora::host::MakeDemoSignal();
        lumora::host::WriteWav(*demo, 0, demo->Length(), argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumora_demo_samples: %s\n", error.what());
        return 1;
    }
    return 0;
}
