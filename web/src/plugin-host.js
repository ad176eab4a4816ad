// plugin-host.js: a JavaScript host of the plug-in's WebAssembly module (lumora.wasm), shared by
// the page and by node (tools/scenario/scenario.mjs). It touches the module only as any host of
// the boundary can: it instantiates the module, calls _initialize and QueryModule, reads the
// 40-byte descriptor from linear memory, calls the entry points through the function table at
// the descriptor's indices, and lends blocks that it allocates with LumoraAllocate.

export const DescriptorBytes = 40;

// The sample record: a 4-byte header word, then 512 bytes for each of the two channels.
export const SampleRecordBytes = 1028;
export const SamplesOffset = 4;
export const ChannelBytes = 512;

// The module's one import: the clock that ResetShow seeds the palette from. A browser has no
// WASI, so the page answers it itself: a 64-bit nanosecond time, little-endian, at `address`.
export function clockImports(memory) {
    const Success = 0;
    return {
        wasi_snapshot_preview1: {
            clock_time_get(id, precision, address) {
                const nanoseconds = BigInt(
                    Math.round((performance.timeOrigin + performance.now()) * 1e6),
                );
                new DataView(memory().buffer).setBigUint64(address, nanoseconds, true);
                return Success;
            },
        },
    };
}

// Instantiates the module from its bytes with the browser's clock and runs its start-up.
export async function instantiatePlugin(bytes) {
    let exports = null;
    const { instance } = await WebAssembly.instantiate(
        bytes,
        clockImports(() => exports.memory),
    );
    exports = instance.exports;
    exports._initialize();
    return exports;
}

// The descriptor: ten little-endian 32-bit fields; the entry points are table indices.
export function readDescriptor(exports, address) {
    const view = new DataView(exports.memory.buffer, address, DescriptorBytes);
    const field = (offset) => view.getUint32(offset, true);
    const entry = (offset) => exports.__indirect_function_table.get(field(offset));
    return {
        LeadWord: field(0),
        DisplayName: readString(exports.memory, field(4)),
        FlagWord: field(8),
        ResetShow: entry(12),
        DrawFrame: entry(16),
        IdleHookA: entry(20),
        IdleHookB: entry(24),
        IdleHookC: entry(28),
        ToggleMode: entry(32),
        IdleHookD: entry(36),
    };
}

function readString(memory, address) {
    const bytes = new Uint8Array(memory.buffer, address);
    return new TextDecoder('latin1').decode(bytes.subarray(0, bytes.indexOf(0)));
}

// A block of the module's memory for the host to lend; throws when the module has no room.
export function allocate(exports, bytes) {
    const address = exports.LumoraAllocate(bytes);
    if (address === 0) {
        throw new Error(`the module has no room for a block of ${bytes} bytes`);
    }
    return address;
}
