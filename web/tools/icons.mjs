// icons.mjs: the app's icons, drawn by Lumora's module itself. The module (lumora.wasm) plays the
// built-in demo signal at 30 frames a second into a 512x512 picture, with the fade trail, as
// `lumora render` feeds it (frame k's record starts at sample k * rate / fps, the offset mapping);
// the frame at 2.17 s (lead, kick and bass, a second of trail) is the large icon, and the small
// ones are it scaled down (each pixel the mean of the area it covers). The clock the module seeds
// its palette from is fixed, so the same module gives the same icons.
//
//     node web/tools/icons.mjs MODULE.wasm DIR      writes DIR/icon-192.png and DIR/icon-512.png
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { crc32, deflateSync } from 'node:zlib';

import { demoSample, DemoSampleRate } from '../src/demo-signal.js';
import {
    allocate,
    ChannelBytes,
    readDescriptor,
    SampleRecordBytes,
    SamplesOffset,
} from '../src/plugin-host.js';

export const IconSizes = [192, 512];
const DrawnSize = 512;
const Fps = 30;
const LastFrame = 65;
const FadeFrom = LastFrame - Fps;

async function loadModule(path) {
    let exports = null;
    const clock = {
        clock_time_get(id, precision, address) {
            new DataView(exports.memory.buffer).setBigUint64(address, 0x4c756d6f7261n, true);
            return 0;
        },
    };
    const { instance } = await WebAssembly.instantiate(readFileSync(path), {
        wasi_snapshot_preview1: clock,
    });
    exports = instance.exports;
    exports._initialize();
    return exports;
}

// A sample in -1..1 as the module's byte, silence at 128: round to nearest, ties to even (lrint).
function sampleByte(sample) {
    const scaled = Math.min(127, Math.max(-128, Math.fround(sample) * 128));
    let level = Math.round(scaled);
    if (level - scaled === 0.5 && level % 2 !== 0) {
        level -= 1;
    }
    return level + 128;
}

// The picture after the demo's frames up to LastFrame: size x size RGB bytes.
function drawIcon(exports, size) {
    const plugin = readDescriptor(exports, exports.QueryModule());
    const pitch = size + 2;
    const buffer = allocate(exports, size * pitch * 4);
    const record = allocate(exports, SampleRecordBytes);
    plugin.ResetShow();
    new Uint32Array(exports.memory.buffer, buffer, size * pitch).fill(0);
    for (let k = 0; k <= LastFrame; ++k) {
        const pixels = new Uint32Array(exports.memory.buffer, buffer, size * pitch);
        for (let i = 0; i < pixels.length; ++i) {
            const p = pixels[i];
            pixels[i] = k < FadeFrom ? 0 : ((p >>> 1) & 0x007f7f7f) + ((p >>> 2) & 0x003f3f3f);
        }
        const bytes = new Uint8Array(exports.memory.buffer, record, SampleRecordBytes);
        bytes.fill(0, 0, SamplesOffset);
        const first = (k * DemoSampleRate) / Fps;
        for (let i = 0; i < ChannelBytes; ++i) {
            const [upper, lower] = demoSample(first + i);
            bytes[SamplesOffset + i] = sampleByte(upper);
            bytes[SamplesOffset + ChannelBytes + i] = sampleByte(lower);
        }
        plugin.DrawFrame(buffer, size, size, pitch, record);
    }
    const pixels = new Uint32Array(exports.memory.buffer, buffer, size * pitch);
    const rgb = Buffer.alloc(size * size * 3);
    for (let y = 0; y < size; ++y) {
        for (let x = 0; x < size; ++x) {
            const p = pixels[y * pitch + x];
            rgb.set([p >>> 16, (p >>> 8) & 0xff, p & 0xff], 3 * (y * size + x));
        }
    }
    exports.LumoraRelease(buffer);
    exports.LumoraRelease(record);
    return rgb;
}

function chunk(type, data) {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const check = Buffer.alloc(4);
    check.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, check]);
}

// Square RGB pixels scaled from size `from` down to `to`: each pixel the mean of its area.
function scaleDown(rgb, from, to) {
    const step = from / to;
    const out = Buffer.alloc(to * to * 3);
    // The source columns (or rows) a target column covers, with the share of each.
    const spans = Array.from({ length: to }, (_, t) => {
        const [start, end] = [t * step, (t + 1) * step];
        const span = [];
        for (let s = Math.floor(start); s < Math.min(from, Math.ceil(end)); ++s) {
            span.push([s, Math.min(end, s + 1) - Math.max(start, s)]);
        }
        return span;
    });
    for (let y = 0; y < to; ++y) {
        for (let x = 0; x < to; ++x) {
            const sum = [0, 0, 0];
            for (const [sy, wy] of spans[y]) {
                for (const [sx, wx] of spans[x]) {
                    for (let c = 0; c < 3; ++c) {
                        sum[c] += wy * wx * rgb[3 * (sy * from + sx) + c];
                    }
                }
            }
            for (let c = 0; c < 3; ++c) {
                out[3 * (y * to + x) + c] = Math.round(sum[c] / (step * step));
            }
        }
    }
    return out;
}

// An 8-bit RGB PNG, each row with filter 0.
function png(rgb, width, height) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 2, 0, 0, 0], 8);
    const rows = Buffer.alloc(height * (1 + width * 3));
    for (let y = 0; y < height; ++y) {
        rgb.copy(rows, y * (1 + width * 3) + 1, y * width * 3, (y + 1) * width * 3);
    }
    return Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', header),
        chunk('IDAT', deflateSync(rows, { level: 9 })),
        chunk('IEND', Buffer.alloc(0)),
    ]);
}

async function main([modulePath, directory]) {
    if (!modulePath || !directory) {
        console.error('usage: node icons.mjs MODULE.wasm DIR');
        return 2;
    }
    const exports = await loadModule(modulePath);
    const drawn = drawIcon(exports, DrawnSize);
    if (!drawn.some((byte) => byte !== 0)) {
        console.error('icons.mjs: the module drew nothing');
        return 1;
    }
    mkdirSync(directory, { recursive: true });
    for (const size of IconSizes) {
        const rgb = size === DrawnSize ? drawn : scaleDown(drawn, DrawnSize, size);
        writeFileSync(join(directory, `icon-${size}.png`), png(rgb, size, size));
    }
    return 0;
}

process.exitCode = await main(process.argv.slice(2));
