/*
 * lumora/plugin.h: the boundary between a host player and a Lumora visual plug-in.
 *
 * Plain C, so that any host can include it. A plug-in module exports exactly one function,
 * QueryModule, which answers a static PluginDescriptor. The host drives the plug-in through
 * the seven entry points that the descriptor lists:
 *
 *     const PluginDescriptor* d = QueryModule();
 *     d->ResetShow();
 *     for each frame shown:  d->DrawFrame(pixels, width, height, pitch, &record);
 *     whenever it likes:     d->ToggleMode();   d->IdleHookA() ... d->IdleHookD();
 *
 * Every call comes from one host thread at a time; the plug-in starts no thread and takes no
 * lock. The buffer and the sample record are borrowed for one DrawFrame call only.
 */
#ifndef LUMORA_PLUGIN_H
#define LUMORA_PLUGIN_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Entry points use the C calling convention: arguments on the stack, removed by the caller,
 * so an entry point that ignores its arguments accepts any list the host passes. */
#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define LUMORA_CDECL __cdecl
#else
#define LUMORA_CDECL
#endif

/* The one exported function is visible; everything else in a module stays hidden. */
#if defined(_WIN32)
#define LUMORA_EXPORT __declspec(dllexport)
#else
#define LUMORA_EXPORT __attribute__((visibility("default")))
#endif

/* A pixel: 0x00RRGGBB, stored little-endian (bytes blue, green, red, 0). */
typedef uint32_t LumoraPixel;

/* The samples of one frame, lent by the host to DrawFrame and only read by the plug-in.
 * Column x of a frame reads Samples[0][x % 256] for the upper trace and Samples[1][x % 256]
 * for the lower trace; nothing else of the record is ever read. */
typedef struct HostSampleRecord {
    uint32_t HeaderWord;     /* the host's; never read */
    uint8_t Samples[2][512]; /* [0] upper trace, [1] lower trace; entries 0..255 are read */
} HostSampleRecord;

/* ResetShow: called by the host after QueryModule and before the first DrawFrame, and again
 * whenever it wants the show to start over. Puts the show to its defaults, sets the
 * floating-point mode of the calling thread for the show and seeds the palette's random source. */
typedef void(LUMORA_CDECL* LumoraResetShowFn)(void);

/* DrawFrame: called by the host once per frame shown. Draws the next frame of the running
 * programme into Pixels, a buffer of Height rows of Pitch pixels each (never read, never
 * cleared). Record is read, never written. Neither address is kept after the call. Always
 * answers true.
 * The pixels it may write follow from Width, Height and Record alone: for each column x of
 * 1..Width, one cross mark per trace, centred on (row, x) and reaching (row, x - 1),
 * (row, x + 1), (row - 1, x) and (row + 1, x), where row is LumoraUpperTraceRow(Height,
 * Record->Samples[0][x % 256]) for the upper trace and LumoraLowerTraceRow(Height,
 * Record->Samples[1][x % 256]) for the lower one. So columns 0..Width+1 may be written, and a
 * host that knows the record of the frame in a buffer can erase that frame without clearing the
 * rest. Which of these pixels a frame writes, and in which colours, is the programme's. */
typedef bool(LUMORA_CDECL* LumoraDrawFrameFn)(LumoraPixel* Pixels, int32_t Width, int32_t Height,
                                              int32_t Pitch, const HostSampleRecord* Record);

/* The rows of a column's two marks: the middle row, Height / 2, moved up by
 * the upper trace's sample or down by the lower trace's; a sample that leaves the mark less
 * than two rows from the edge puts it back on the middle row. */
static inline int32_t LumoraUpperTraceRow(int32_t Height, uint8_t Sample) {
    const int32_t middle = Height / 2;
    const int32_t row = middle - Sample;
    return row < 2 ? middle : row;
}
static inline int32_t LumoraLowerTraceRow(int32_t Height, uint8_t Sample) {
    const int32_t middle = Height / 2;
    const int64_t row = (int64_t)middle + Sample;
    return row > (int64_t)Height - 3 ? middle : (int32_t)row;
}

/* ToggleMode: called by the host at any moment between other calls; switches between the
 * cycling programme and the palette programme, which joins its own timeline at the next frame.
 * Ignores any arguments; always answers true. */
typedef bool(LUMORA_CDECL* LumoraToggleModeFn)(void);

/* IdleHookA..D: the host may call them at any moment between other calls; they do nothing,
 * ignore any arguments and always answer true. */
typedef bool(LUMORA_CDECL* LumoraIdleHookFn)(void);

/* The descriptor that QueryModule answers: static, constant, valid while the module is loaded.
 * The host reads it; the plug-in never writes it. */
typedef struct PluginDescriptor {
    uint32_t LeadWord;       /* always 1; its meaning is the host's */
    const char* DisplayName; /* "Lumora visual plugin by KQ-TX", NUL-terminated */
    uint32_t FlagWord;       /* always 7; the meaning of its bits is the host's */
    LumoraResetShowFn ResetShow;
    LumoraDrawFrameFn DrawFrame;
    LumoraIdleHookFn IdleHookA;
    LumoraIdleHookFn IdleHookB;
    LumoraIdleHookFn IdleHookC;
    LumoraToggleModeFn ToggleMode;
    LumoraIdleHookFn IdleHookD;
} PluginDescriptor;

/* QueryModule: the module's only export, found by name. The host may call it any number of
 * times, also before ResetShow; it changes nothing and always answers the same address.
 * A module defines it (with LUMORA_EXPORT) against this prototype, so its type is checked; a host
 * looks it up at run time by LUMORA_QUERY_MODULE_SYMBOL and calls it as a LumoraQueryModuleFn. */
const PluginDescriptor* LUMORA_CDECL QueryModule(void);
typedef const PluginDescriptor*(LUMORA_CDECL* LumoraQueryModuleFn)(void);

#define LUMORA_QUERY_MODULE_SYMBOL "QueryModule"

#if defined(__wasm__)
/* WebAssembly only: the module's allocator, exported beside QueryModule for a JavaScript host,
 * which can read and write the module's linear memory but cannot place anything in it by itself.
 * The host calls LumoraAllocate for the pixel buffer and the sample record it lends to DrawFrame
 * (at any moment between other calls); it answers the block's address in linear memory, aligned
 * for any type, or 0 when there is no room. The memory may grow during the call, so the host
 * takes a fresh view of it afterwards. LumoraRelease gives back a block that LumoraAllocate
 * answered (0 is ignored). The plug-in itself allocates nothing and keeps no address of a block. */
void* LUMORA_CDECL LumoraAllocate(size_t bytes);
void LUMORA_CDECL LumoraRelease(void* block);
#endif

#ifdef __cplusplus
#define LUMORA_STATIC_ASSERT static_assert
#else
#define LUMORA_STATIC_ASSERT _Static_assert
#endif

/* The record is the same on every target; booleans are one byte. */
LUMORA_STATIC_ASSERT(sizeof(HostSampleRecord) == 1028, "sample record is 1028 bytes");
LUMORA_STATIC_ASSERT(offsetof(HostSampleRecord, Samples) == 4, "samples start at offset 4");
LUMORA_STATIC_ASSERT(offsetof(HostSampleRecord, Samples[1]) == 516, "lower samples at offset 516");
LUMORA_STATIC_ASSERT(sizeof(bool) == 1, "booleans are one byte");

#if UINTPTR_MAX == UINT32_MAX
/* 32-bit targets (the win32 DLL, 32-bit Linux, wasm32): the layout that hosts of this kind were
 * built against, ten 4-byte fields. On wasm32 an entry point's field holds its index in the
 * module's function table. */
LUMORA_STATIC_ASSERT(sizeof(PluginDescriptor) == 40, "descriptor is 40 bytes");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, DisplayName) == 4, "DisplayName at 4");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, FlagWord) == 8, "FlagWord at 8");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, ResetShow) == 12, "ResetShow at 12");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, DrawFrame) == 16, "DrawFrame at 16");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, IdleHookA) == 20, "IdleHookA at 20");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, IdleHookB) == 24, "IdleHookB at 24");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, IdleHookC) == 28, "IdleHookC at 28");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, ToggleMode) == 32, "ToggleMode at 32");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, IdleHookD) == 36, "IdleHookD at 36");
#elif UINTPTR_MAX == UINT64_MAX
/* 64-bit targets (the win64 DLL, the x86-64 and aarch64 Linux modules): every address on an
 * 8-byte boundary, so each 32-bit number is followed by 4 bytes of padding. */
LUMORA_STATIC_ASSERT(sizeof(PluginDescriptor) == 80, "descriptor is 80 bytes");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, DisplayName) == 8, "DisplayName at 8");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, FlagWord) == 16, "FlagWord at 16");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, ResetShow) == 24, "ResetShow at 24");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, DrawFrame) == 32, "DrawFrame at 32");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, IdleHookA) == 40, "IdleHookA at 40");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, IdleHookB) == 48, "IdleHookB at 48");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, IdleHookC) == 56, "IdleHookC at 56");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, ToggleMode) == 64, "ToggleMode at 64");
LUMORA_STATIC_ASSERT(offsetof(PluginDescriptor, IdleHookD) == 72, "IdleHookD at 72");
#else
#error "lumora/plugin.h knows the descriptor's layout for 32-bit and 64-bit addresses only"
#endif

#ifdef __cplusplus
}
#endif

#endif /* LUMORA_PLUGIN_H */
