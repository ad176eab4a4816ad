// Memory for the element's output buffers that knows whether anybody wrote into it since the
// element last did. Downstream may map a buffer writable and draw over it in place (a text
// overlay does) before the buffer comes back to the pool; the element may only take back the
// frame it left in a buffer, instead of rewriting every pixel, while nothing else wrote there.
#pragma once

#include <gst/gst.h>

#include <cstdint>

#include "lumora/plugin.h"

namespace lumora::gst {

// What the element left in a buffer: a frame of this size, black but for the marks that this
// record places.
struct FrameContent {
    int32_t format = 0; // the GstVideoFormat
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0; // bytes from one row to the next
    HostSampleRecord record{};
};

// A new allocator of such memory (a reference the caller owns). Copies and shares of its memory
// behave as ordinary memory: a share is read-only, a copy forgets what it held.
GstAllocator* FrameAllocatorNew();

// The content last left in memory if it is of this allocator and nobody has mapped it for
// writing since; null otherwise.
const FrameContent* KnownContent(GstMemory* memory);

// Records what the element has just written into memory, after unmapping it.
void SetKnownContent(GstMemory* memory, const FrameContent& content);

} // namespace lumora::gst
