// rgba.wasm's conversion to yuv420p, under node, against the host's own arithmetic as
// host/src/output/yuv420.cpp writes it (BT.601 limited range in 16-bit fixed point, a half up;
// chroma from the sums over each 2x2 block), on random pictures of widths that are and are not
// a multiple of the SIMD step, with a pitch wider than the picture: every byte of every plane.
//
//     node --test web/tests/rgba.test.mjs     (after make web; make test-web)
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const luma = (r, g, b) => ((16829 * r + 33039 * g + 6416 * b + (1 << 15)) >> 16) + 16;
const chromaU = (r, g, b) => ((-9714 * r - 19070 * g + 28784 * b + (1 << 17)) >> 18) + 128;
const chromaV = (r, g, b) => ((28784 * r - 24103 * g - 4681 * b + (1 << 17)) >> 18) + 128;

function hostYuv(pixels, width, height, pitch) {
    const out = new Uint8Array((width * height * 3) / 2);
    const u = width * height;
    const v = u + (width / 2) * (height / 2);
    const channels = (p) => [(p >>> 16) & 255, (p >>> 8) & 255, p & 255];
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            out[y * width + x] = luma(...channels(pixels[y * pitch + x]));
        }
    }
    for (let by = 0; by < height / 2; ++by) {
        for (let bx = 0; bx < width / 2; ++bx) {
            const sums = [0, 0, 0];
            for (const [dy, dx] of [
                [0, 0],
                [0, 1],
                [1, 0],
                [1, 1],
            ]) {
                channels(pixels[(2 * by + dy) * pitch + 2 * bx + dx]).forEach(
                    (c, i) => (sums[i] += c),
                );
            }
            out[u + by * (width / 2) + bx] = chromaU(...sums);
            out[v + by * (width / 2) + bx] = chromaV(...sums);
        }
    }
    return out;
}

test("ConvertToI420 gives the host's yuv420p, byte for byte", async () => {
    const memory = new WebAssembly.Memory({ initial: 16 });
    const { instance } = await WebAssembly.instantiate(readFileSync('build/web/rgba.wasm'), {
        env: { memory },
    });
    let seed = 7;
    const random = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0);
    for (const [width, height] of [
        [2, 2],
        [6, 4],
        [8, 2],
        [16, 6],
        [22, 8],
        [70, 10],
        [320, 4],
    ]) {
        const pitch = width + 2;
        const pixels = new Uint32Array(memory.buffer, 1024, pitch * height);
        for (let i = 0; i < pixels.length; ++i) {
            // Black and white and everything between, the extremes more often.
            const pick = random() % 4;
            pixels[i] = pick === 0 ? 0 : pick === 1 ? 0xffffff : random() & 0xffffff;
        }
        const at = 1024 + pixels.byteLength;
        instance.exports.ConvertToI420(1024, width, height, pitch, at);
        const made = new Uint8Array(memory.buffer, at, (width * height * 3) / 2);
        const wanted = hostYuv(pixels, width, height, pitch);
        const differ = made.findIndex((byte, i) => byte !== wanted[i]);
        assert.equal(differ, -1, `${width}x${height}: byte ${differ}`);
    }
});
