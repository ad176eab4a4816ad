/*
 * lumora_scenario: loads a plug-in module exactly as a host does and plays one fixed scenario,
 * printing one digest per frame. Every target (native on either exact path, 32-bit, both Windows
 * DLLs, aarch64; a JavaScript host plays the same scenario on the WebAssembly module with
 * scenario.mjs) must print the same lines, byte for byte.
 *
 *     lumora_scenario [--host-x87-mode HEX | --host-toward-zero] MODULE   (lumora.so or lumora.dll)
 *
 * The module is found by path (dlopen/dlsym, or LoadLibrary/GetProcAddress on Windows) and only
 * QueryModule is looked up by name; everything else goes through the descriptor it answers.
 *
 * The scenario plays every segment of both programmes, toggles between them (also twice in a
 * row), calls the idle hooks, changes the geometry (Pitch greater than and equal to Width, the
 * smallest heights, more than 256 columns, heights tall enough for every sample to move a mark)
 * and passes frames outside the drawable limits (Height 2, Height 4 with Pitch = Width, Pitch
 * below Width, a negative Height, no columns, no pixels). It calls DrawFrame before the first
 * ResetShow and calls ResetShow again in the middle of the show. Samples come from a fixed seed
 * through the driver's own generator, so every target lends the same bytes.
 *
 * By default the host's thread keeps the floating-point mode it starts with, which differs
 * between the systems (a Windows thread's x87 starts at 53-bit precision, a Linux thread's at
 * 64-bit). With --host-x87-mode (x86 only) the driver loads that x87 control word before every
 * call, as a host that lowers the precision between calls does; with --host-toward-zero it sets
 * rounding toward zero (fesetround: the x87 and SSE on x86, the FPCR on aarch64) before every
 * call. The frames must not change.
 *
 * Palette refresh: the palette programme redraws its palette from a clock-seeded random source
 * every 200 frames, so the colours after a refresh differ from run to run and from target to
 * target. Frames that can only show the default palette (or no palette at all) are compared
 * exactly: the digest covers every byte of the buffer and its surroundings. The palette
 * programme's frames after a refresh, up to the next ResetShow, are compared by structure: the
 * digest covers only which pixels were written (the pattern that the driver fills the buffer
 * with has a non-zero top byte, and the plug-in always writes it as 0). That still proves the
 * refresh frame draws nothing, that the frame count starts over and that both layouts draw on
 * their frames, while the exact comparison keeps covering everything that is deterministic.
 *
 * Every byte the plug-in could touch lies in an arena around the frame's Height x Pitch pixels.
 * A write outside those pixels fails the run (the guards around them must keep their pattern),
 * and so does an entry point that answers false; the exit status is then 1.
 */
#include <fenv.h>
#include <inttypes.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lumora/plugin.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/* loading, as a host does */

static LumoraQueryModuleFn LoadPlugin(const char* path) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path);
    if (module == NULL) {
        fprintf(stderr, "lumora_scenario: cannot load %s (error %lu)\n", path,
                (unsigned long)GetLastError());
        return NULL;
    }
    FARPROC query = GetProcAddress(module, LUMORA_QUERY_MODULE_SYMBOL);
#else
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == NULL) {
        fprintf(stderr, "lumora_scenario: cannot load %s: %s\n", path, dlerror());
        return NULL;
    }
    void* query = dlsym(module, LUMORA_QUERY_MODULE_SYMBOL);
#endif
    if (query == NULL) {
        fprintf(stderr, "lumora_scenario: %s has no %s export\n", path, LUMORA_QUERY_MODULE_SYMBOL);
        return NULL;
    }
    LumoraQueryModuleFn fn;
    memcpy(&fn, &query, sizeof fn);
    return fn;
}

/* the host thread's floating-point mode */

#if defined(__i386__) || defined(__x86_64__)
#define HAS_X87 1
#else
#define HAS_X87 0
#endif

enum { Untouched = -1 }; /* the driver leaves the x87 mode to the system and the plug-in */

static int host_x87_mode = Untouched;
static bool host_toward_zero = false;

static void SetHostMode(void) {
#if HAS_X87
    if (host_x87_mode != Untouched) {
        const uint16_t word = (uint16_t)host_x87_mode;
        __asm__ volatile("fldcw %0" : : "m"(word));
    }
#endif
    if (host_toward_zero && fesetround(FE_TOWARDZERO) != 0) {
        fprintf(stderr, "lumora_scenario: cannot set rounding toward zero\n");
        exit(1);
    }
}

/* samples from a fixed seed */

static uint64_t generator_state = UINT64_C(0x4C756D6F72610001);

/* splitmix64: 64-bit integer steps only, so every target draws the same sequence. */
static uint64_t NextRandom(void) {
    uint64_t z = (generator_state += UINT64_C(0x9E3779B97F4A7C15));
    z = (z ^ (z >> 30)) * UINT64_C(0xBF58476D1CE4E5B9);
    z = (z ^ (z >> 27)) * UINT64_C(0x94D049BB133111EB);
    return z ^ (z >> 31);
}

/* The host's record is bigger than the part the plug-in may read; all of it is filled. */
typedef union SampleBlock {
    HostSampleRecord record;
    uint8_t bytes[2048];
} SampleBlock;

static void FillSamples(SampleBlock* block) {
    for (size_t i = 0; i < sizeof block->bytes; i += 8) {
        const uint64_t r = NextRandom();
        for (size_t k = 0; k < 8; ++k) {
            block->bytes[i + k] = (uint8_t)(r >> (8 * k));
        }
    }
}

/* geometries */

typedef struct Geometry {
    const char* name;
    int32_t width, height, pitch;
    bool no_pixels; /* pass a null Pixels */
} Geometry;

enum GeometryId {
    Wide,        /* Pitch > Width, more than 256 columns */
    Square,      /* Pitch = Width */
    Tall,        /* Pitch = Width, tall enough for any sample to move a mark */
    Odd,         /* Pitch > Width, odd sizes, Height 515 */
    Small,       /* Pitch > Width at the smallest Height, 3 */
    Column,      /* Pitch = Width = 1 at the smallest Height, 5 */
    Flat,        /* outside: Height 2 */
    ShortEqual,  /* outside: Pitch = Width with Height 4 */
    NarrowPitch, /* outside: Pitch < Width */
    Upside,      /* outside: negative Height */
    NoPixels,    /* outside: no buffer at all */
    NoColumns,   /* Width 0: draws nothing */
    Backwards,   /* Width negative: draws nothing */
    GeometryCount
};

static const Geometry geometries[GeometryCount] = {
    [Wide] = {"wide", 320, 240, 336, false},
    [Square] = {"square", 64, 64, 64, false},
    [Tall] = {"tall", 300, 600, 300, false},
    [Odd] = {"odd", 257, 515, 261, false},
    [Small] = {"small", 7, 3, 9, false},
    [Column] = {"column", 1, 5, 1, false},
    [Flat] = {"flat", 100, 2, 104, false},
    [ShortEqual] = {"short-equal", 50, 4, 50, false},
    [NarrowPitch] = {"narrow-pitch", 120, 60, 100, false},
    [Upside] = {"upside", 10, -7, 12, false},
    [NoPixels] = {"no-pixels", 64, 64, 64, true},
    [NoColumns] = {"no-columns", 0, 64, 64, false},
    [Backwards] = {"backwards", -5, 64, 64, false},
};

/* the arena around a frame's buffer */

static uint32_t* arena;
static size_t arena_words;

static int64_t Magnitude(int32_t v) {
    return v < 0 ? -(int64_t)v : v;
}

/* Guard on each side: two rows and two columns more than any mark can reach past the buffer. */
static size_t GuardWords(const Geometry* g) {
    return (size_t)(2 * (Magnitude(g->pitch) + Magnitude(g->width)) + 16);
}

static size_t BodyWords(const Geometry* g) {
    const int64_t body = (int64_t)g->height * g->pitch;
    return body > 0 ? (size_t)body : 0;
}

/* A pattern the plug-in never writes: the top byte is never 0. */
static uint32_t PatternAt(size_t i) {
    return UINT32_C(0xA5000000) | ((uint32_t)(i * UINT32_C(0x9E3779B1)) >> 8);
}

static uint32_t* PrepareArena(const Geometry* g, size_t* words) {
    *words = 2 * GuardWords(g) + BodyWords(g);
    if (*words > arena_words) {
        free(arena);
        arena = malloc(*words * sizeof *arena);
        if (arena == NULL) {
            fprintf(stderr, "lumora_scenario: out of memory\n");
            exit(1);
        }
        arena_words = *words;
    }
    for (size_t i = 0; i < *words; ++i) {
        arena[i] = PatternAt(i);
    }
    return arena + GuardWords(g);
}

/* Whether the guards on both sides of the buffer still hold the pattern. */
static bool GuardsIntact(const Geometry* g, size_t words) {
    const size_t guard = GuardWords(g);
    for (size_t i = 0; i < words; ++i) {
        if ((i < guard || i >= words - guard) && arena[i] != PatternAt(i)) {
            return false;
        }
    }
    return true;
}

/* digests */

enum Compare { Exact, Shape };

/* FNV-1a 64 over the little-endian bytes of each word (every target here is little-endian). */
static uint64_t ExactDigest(const uint32_t* words, size_t count) {
    uint64_t h = UINT64_C(0xCBF29CE484222325);
    for (size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 4; ++k) {
            h ^= (uint8_t)(words[i] >> (8 * k));
            h *= UINT64_C(0x100000001B3);
        }
    }
    return h;
}

/* FNV-1a 64 over one byte per word: 1 where the plug-in wrote the pixel, 0 where it did not. */
static uint64_t ShapeDigest(const uint32_t* words, size_t count) {
    uint64_t h = UINT64_C(0xCBF29CE484222325);
    for (size_t i = 0; i < count; ++i) {
        h ^= (words[i] >> 24) == 0 ? 1u : 0u;
        h *= UINT64_C(0x100000001B3);
    }
    return h;
}

/* the scenario */

static const PluginDescriptor* plugin;
static unsigned frame_sequence;
static int failures;

static void Answered(bool answer, const char* entry) {
    if (!answer) {
        printf("answer %s false\n", entry);
        ++failures;
    }
}

static void DrawFrames(const char* step, unsigned count, enum GeometryId id, enum Compare compare) {
    const Geometry* g = &geometries[id];
    SampleBlock samples;
    for (unsigned i = 0; i < count; ++i) {
        FillSamples(&samples);
        size_t words = 0;
        uint32_t* pixels = g->no_pixels ? NULL : PrepareArena(g, &words);
        SetHostMode();
        Answered(plugin->DrawFrame(pixels, g->width, g->height, g->pitch, &samples.record),
                 "DrawFrame");
        if (!g->no_pixels && !GuardsIntact(g, words)) {
            printf("frame %u (%s) wrote outside its %dx%d/%d buffer\n", frame_sequence + 1, g->name,
                   g->width, g->height, g->pitch);
            ++failures;
        }
        const uint64_t digest = g->no_pixels       ? 0
                                : compare == Exact ? ExactDigest(arena, words)
                                                   : ShapeDigest(arena, words);
        printf("%04u %-18s %-12s %-5s %016" PRIx64 "\n", ++frame_sequence, step, g->name,
               compare == Exact ? "exact" : "shape", digest);
    }
}

static void Reset(void) {
    SetHostMode();
    plugin->ResetShow();
    printf("reset\n");
}

static void Toggle(void) {
    Answered(plugin->ToggleMode(), "ToggleMode");
    printf("toggle\n");
}

static void Idle(void) {
    Answered(plugin->IdleHookA(), "IdleHookA");
    Answered(plugin->IdleHookB(), "IdleHookB");
    Answered(plugin->IdleHookC(), "IdleHookC");
    Answered(plugin->IdleHookD(), "IdleHookD");
    printf("idle\n");
}

/* Frames 1..900 of the cycling loop, in blocks of one geometry each so that the gradient and the
 * hue cycle carry their state over frames of one width, with frames outside the limits between. */
static void CyclingLoop(const char* step) {
    DrawFrames(step, 60, Wide, Exact);       /* 1..60 gradient */
    DrawFrames(step, 3, Flat, Exact);        /* 61..63 */
    DrawFrames(step, 1, NarrowPitch, Exact); /* 64 */
    DrawFrames(step, 1, NoPixels, Exact);    /* 65 */
    DrawFrames(step, 40, Square, Exact);     /* 66..105, a new width restarts the stretch */
    Idle();
    DrawFrames(step, 40, Tall, Exact);      /* 106..145 */
    DrawFrames(step, 55, Odd, Exact);       /* 146..200, 200 draws nothing */
    DrawFrames(step, 30, Small, Exact);     /* 201..230 yellow over green */
    DrawFrames(step, 2, ShortEqual, Exact); /* 231..232 */
    DrawFrames(step, 30, Column, Exact);    /* 233..262 */
    Toggle();
    Toggle();                              /* twice in a row: nothing changes */
    DrawFrames(step, 39, Wide, Exact);     /* 263..301, 301 starts the hue cycle */
    DrawFrames(step, 90, Wide, Exact);     /* 302..391 */
    DrawFrames(step, 1, Upside, Exact);    /* 392 */
    DrawFrames(step, 60, Square, Exact);   /* 393..452 */
    DrawFrames(step, 1, NoColumns, Exact); /* 453 */
    DrawFrames(step, 1, Backwards, Exact); /* 454 */
    DrawFrames(step, 50, Odd, Exact);      /* 455..504, white over light blue from 501 */
    Idle();
    DrawFrames(step, 100, Tall, Exact);   /* 505..604 */
    DrawFrames(step, 100, Small, Exact);  /* 605..704, the pulse from 701 */
    DrawFrames(step, 100, Column, Exact); /* 705..804 */
    DrawFrames(step, 60, Wide, Exact);    /* 805..864 */
    DrawFrames(step, 36, Square, Exact);  /* 865..900, 900 draws nothing and ends the loop */
}

static void PlayScenario(void) {
    printf("descriptor lead %" PRIu32 " flags %" PRIu32 " name \"%s\"\n", plugin->LeadWord,
           plugin->FlagWord, plugin->DisplayName);

    /* Before the first ResetShow: frame 1 of the cycling programme on the zeroed state. */
    DrawFrames("before-reset", 2, Wide, Exact);

    Reset();
    CyclingLoop("cycling");
    DrawFrames("cycling-again", 40, Wide, Exact); /* the next loop starts over at frame 1 */

    /* ResetShow in the middle of the show, then the palette programme on the default palette. */
    Reset();
    Toggle();
    DrawFrames("palette", 99, Square, Exact); /* 1..99 first layout */
    DrawFrames("palette", 1, Wide, Exact);    /* 100 draws nothing */
    DrawFrames("palette", 50, Odd, Exact);    /* 101..150 second layout */
    Toggle(); /* the cycling programme joins its own timeline at 151 */
    DrawFrames("palette-visit", 10, Wide, Exact); /* 151..160 gradient */
    Toggle();
    DrawFrames("palette", 39, Small, Exact); /* 161..199 second layout */

    /* Frame 200 refreshes the palette at random: compare by structure from here on. */
    DrawFrames("palette-refreshed", 1, Square, Shape);  /* 200 draws nothing */
    DrawFrames("palette-refreshed", 99, Square, Shape); /* 1..99 */
    DrawFrames("palette-refreshed", 1, Tall, Shape);    /* 100 draws nothing */
    DrawFrames("palette-refreshed", 5, Tall, Shape);    /* 101..105 */
    Toggle(); /* the cycling programme does not use the palette: exact again */
    DrawFrames("after-refresh", 94, Column, Exact); /* 106..199 gradient */
    DrawFrames("after-refresh", 11, Wide, Exact);   /* 200..210 */
    Toggle(); /* joins the palette programme past 200: refreshes at once */
    DrawFrames("palette-refreshed", 4, Square, Shape); /* 211 refresh, then 1..3 */

    /* ResetShow brings the default palette back. */
    Reset();
    Toggle();
    DrawFrames("palette-reset", 5, Wide, Exact);
}

static bool ParseX87Mode(const char* text) {
    char* end = NULL;
    const unsigned long mode = strtoul(text, &end, 16);
    if (*text == '\0' || *end != '\0' || mode > 0xFFFF) {
        fprintf(stderr, "lumora_scenario: '%s' is not a 16-bit hexadecimal control word\n", text);
        return false;
    }
    host_x87_mode = (int)mode;
    return true;
}

int main(int argc, char** argv) {
    const char* usage =
        "usage: lumora_scenario [--host-x87-mode HEX | --host-toward-zero] MODULE\n";
    if (argc == 4 && strcmp(argv[1], "--host-x87-mode") == 0) {
        if (!HAS_X87) {
            fprintf(stderr, "lumora_scenario: this target has no x87\n");
            return 2;
        }
        if (!ParseX87Mode(argv[2])) {
            return 2;
        }
        argv += 2;
        argc -= 2;
    } else if (argc == 3 && strcmp(argv[1], "--host-toward-zero") == 0) {
        host_toward_zero = true;
        argv += 1;
        argc -= 1;
    }
    if (argc != 2) {
        fputs(usage, stderr);
        return 2;
    }
#if defined(_WIN32)
    /* The digest lines must be the same bytes on every target: no CR before each newline. */
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const LumoraQueryModuleFn query = LoadPlugin(argv[1]);
    if (query == NULL) {
        return 1;
    }
    plugin = query();
    PlayScenario();
    if (query() != plugin) {
        printf("QueryModule answered another address\n");
        ++failures;
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "lumora_scenario: cannot write the digests\n");
        return 1;
    }
    if (failures != 0) {
        fprintf(stderr, "lumora_scenario: %d faults of the module\n", failures);
        return 1;
    }
    return 0;
}
