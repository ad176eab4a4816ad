/*
 * Supplies a GStreamer allocator whose blocks carry a record of the frame last written into them
 * and a flag telling whether that record still holds. The frame writer sets both through
 * SetKnownContent once its own mapping has ended, and the next mapping for writing clears the
 * flag. Shares keep no record of their own: Root leads from them to the block they view.
 */
#include "frame_memory.h"

#include <atomic>
#include <cstring>

// The allocator's GObject type, defined at the end.
struct LumoraFrameAllocator {
    GstAllocator parent;
};
struct LumoraFrameAllocatorClass {
    GstAllocatorClass parent_class;
};
GType lumora_frame_allocator_get_type();

namespace lumora::gst {
namespace {

// One block of memory, or a read-only share of one (no block of its own, parent set).
struct FrameMemory {
    // Must stay the first member: the casts between GstMemory and FrameMemory rely on both having
    // the same address.
    GstMemory memory;
    guint8* block = nullptr; // as allocated; data is aligned within it
    guint8* data = nullptr;  // the first of the memory's maxsize bytes
    std::atomic<bool> known{false};
    FrameContent content;
};

// One step up is enough, because Share hangs a share of a share on the block itself.
FrameMemory* Root(GstMemory* memory) {
    return reinterpret_cast<FrameMemory*>(memory->parent != nullptr ? memory->parent : memory);
}

// Null is allowed: FrameWriter::Write passes it for a buffer not made of exactly one memory.
bool Ours(GstMemory* memory) {
    return memory != nullptr && memory->allocator != nullptr &&
           G_TYPE_CHECK_INSTANCE_TYPE(memory->allocator, lumora_frame_allocator_get_type());
}

GstMemory* Alloc(GstAllocator* allocator, gsize size, GstAllocationParams* params) {
    const gsize align = params->align | gst_memory_alignment;
    const gsize maxsize = params->prefix + size + params->padding;
    auto* m = new FrameMemory;
    m->block = static_cast<guint8*>(g_try_malloc(maxsize + align));
    if (m->block == nullptr) {
        delete m;
        return nullptr;
    }
    const auto address = reinterpret_cast<guintptr>(m->block);
    // align is a mask (a power of two less one), so this moves up by at most align bytes, which
    // the allocation has spare. With align 15, an address ending in hex 8 moves by (16 - 8) & 15 =
    // 8, an aligned one by 16 & 15 = 0.
    m->data = m->block + ((align + 1 - (address & align)) & align);
    gst_memory_init(&m->memory, params->flags, allocator, nullptr, maxsize, align, params->prefix,
                    size);
    if (params->prefix != 0 && (params->flags & GST_MEMORY_FLAG_ZERO_PREFIXED) != 0) {
        std::memset(m->data, 0, params->prefix);
    }
    if (params->padding != 0 && (params->flags & GST_MEMORY_FLAG_ZERO_PADDED) != 0) {
        std::memset(m->data + params->prefix + size, 0, params->padding);
    }
    return &m->memory;
}

void Free(GstAllocator* /*allocator*/, GstMemory* memory) {
    auto* m = reinterpret_cast<FrameMemory*>(memory);
    g_free(m->block);
    delete m;
}

// Any mapping for writing, by downstream or by the element, makes the content unknown.
gpointer Map(GstMemory* memory, gsize /*maxsize*/, GstMapFlags flags) {
    if ((flags & GST_MAP_WRITE) != 0) {
        // Only the flag falls; the record stays, so Write can still read it through the pointer it
        // got from KnownContent before mapping.
        Root(memory)->known.store(false, std::memory_order_relaxed);
    }
    // The memory's offset is left out, since gst_memory_map adds it.
    return reinterpret_cast<FrameMemory*>(memory)->data;
}

void Unmap(GstMemory* /*memory*/) {}

GstMemory* Share(GstMemory* memory, gssize offset, gssize size) {
    GstMemory* parent = memory->parent != nullptr ? memory->parent : memory;
    if (size == -1) {
        size = static_cast<gssize>(memory->size) - offset;
    }
    auto* share = new FrameMemory;
    share->data = reinterpret_cast<FrameMemory*>(memory)->data;
    // Takes a reference on the parent, so the block outlives its shares. Offsets add up: in a
    // memory with offset 16 and size 100, a share at 10 with size -1 gets offset 26 and size 90.
    gst_memory_init(&share->memory,
                    static_cast<GstMemoryFlags>(GST_MINI_OBJECT_FLAGS(parent) |
                                                GST_MINI_OBJECT_FLAG_LOCK_READONLY),
                    memory->allocator, parent, memory->maxsize, memory->align,
                    memory->offset + static_cast<gsize>(offset), static_cast<gsize>(size));
    return &share->memory;
}

} // namespace

GstAllocator* FrameAllocatorNew() {
    return GST_ALLOCATOR_CAST(g_object_new(lumora_frame_allocator_get_type(), nullptr));
}

const FrameContent* KnownContent(GstMemory* memory) {
    if (!Ours(memory)) {
        return nullptr;
    }
    FrameMemory* root = Root(memory);
    return root->known.load(std::memory_order_relaxed) ? &root->content : nullptr;
}

void SetKnownContent(GstMemory* memory, const FrameContent& content) {
    if (Ours(memory)) {
        FrameMemory* root = Root(memory);
        root->content = content;
        root->known.store(true, std::memory_order_relaxed);
    }
}

} // namespace lumora::gst

G_DEFINE_TYPE(LumoraFrameAllocator, lumora_frame_allocator, GST_TYPE_ALLOCATOR)

static void lumora_frame_allocator_class_init(LumoraFrameAllocatorClass* klass) {
    GstAllocatorClass* allocator = GST_ALLOCATOR_CLASS(klass);
    allocator->alloc = lumora::gst::Alloc;
    allocator->free = lumora::gst::Free;
}

static void lumora_frame_allocator_init(LumoraFrameAllocator* self) {
    GstAllocator* allocator = GST_ALLOCATOR_CAST(self);
    allocator->mem_type = "LumoraFrameMemory";
    allocator->mem_map = lumora::gst::Map;
    allocator->mem_unmap = lumora::gst::Unmap;
    allocator->mem_share = lumora::gst::Share;
}
