// scenario.js: the scenario of tools/scenario/scenario.c, played by a JavaScript host on the
// WebAssembly module, giving the same digest lines byte for byte. Shared by node
// (tools/scenario/scenario.mjs) and the page's self-test. The scenario itself (steps, geometries,
// samples, the arena and its guards, the digests) follows scenario.c step by step; see there for
// what each step proves.
import { allocate, readDescriptor } from './plugin-host.js';

// samples from a fixed seed: splitmix64, as scenario.c

let generatorState = 0x4c756d6f72610001n;

function nextRandom() {
    generatorState = BigInt.asUintN(64, generatorState + 0x9e3779b97f4a7c15n);
    let z = generatorState;
    z = BigInt.asUintN(64, (z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n);
    z = BigInt.asUintN(64, (z ^ (z >> 27n)) * 0x94d049bb133111ebn);
    return z ^ (z >> 31n);
}

// The host's record is bigger than the part the plug-in may read; all of it is filled.
const SampleBlockBytes = 2048;

function fillSamples(memory, address) {
    const view = new DataView(memory.buffer, address, SampleBlockBytes);
    for (let i = 0; i < SampleBlockBytes; i += 8) {
        view.setBigUint64(i, nextRandom(), true);
    }
}

// geometries, as scenario.c

const Geometries = {
    Wide: { name: 'wide', width: 320, height: 240, pitch: 336 },
    Square: { name: 'square', width: 64, height: 64, pitch: 64 },
    Tall: { name: 'tall', width: 300, height: 600, pitch: 300 },
    Odd: { name: 'odd', width: 257, height: 515, pitch: 261 },
    Small: { name: 'small', width: 7, height: 3, pitch: 9 },
    Column: { name: 'column', width: 1, height: 5, pitch: 1 },
    Flat: { name: 'flat', width: 100, height: 2, pitch: 104 },
    ShortEqual: { name: 'short-equal', width: 50, height: 4, pitch: 50 },
    NarrowPitch: { name: 'narrow-pitch', width: 120, height: 60, pitch: 100 },
    Upside: { name: 'upside', width: 10, height: -7, pitch: 12 },
    NoPixels: { name: 'no-pixels', width: 64, height: 64, pitch: 64, noPixels: true },
    NoColumns: { name: 'no-columns', width: 0, height: 64, pitch: 64 },
    Backwards: { name: 'backwards', width: -5, height: 64, pitch: 64 },
};

// the arena around a frame's buffer, in the module's memory

function guardWords(g) {
    return 2 * (Math.abs(g.pitch) + Math.abs(g.width)) + 16;
}

function bodyWords(g) {
    const body = g.height * g.pitch;
    return body > 0 ? body : 0;
}

// A pattern the plug-in never writes: the top byte is never 0.
function patternAt(i) {
    return (0xa5000000 | (Math.imul(i, 0x9e3779b1) >>> 8)) >>> 0;
}

// digests: FNV-1a 64 in four 16-bit limbs (h0 lowest), multiplying by 2^40 + 0x1b3

class Fnv {
    constructor() {
        this.h0 = 0x2325;
        this.h1 = 0x8422;
        this.h2 = 0x9ce4;
        this.h3 = 0xcbf2;
    }

    addBytes(bytes) {
        let { h0, h1, h2, h3 } = this;
        for (let i = 0; i < bytes.length; ++i) {
            h0 ^= bytes[i];
            const t0 = h0 * 0x1b3;
            const t1 = h1 * 0x1b3 + (t0 >>> 16);
            const t2 = h2 * 0x1b3 + (t1 >>> 16) + (h0 << 8);
            const t3 = h3 * 0x1b3 + (t2 >>> 16) + (h1 << 8);
            h0 = t0 & 0xffff;
            h1 = t1 & 0xffff;
            h2 = t2 & 0xffff;
            h3 = t3 & 0xffff;
        }
        Object.assign(this, { h0, h1, h2, h3 });
    }

    hex() {
        return [this.h3, this.h2, this.h1, this.h0]
            .map((l) => l.toString(16).padStart(4, '0'))
            .join('');
    }
}

// Every byte of the arena, as it lies in memory (little-endian words).
function exactDigest(words) {
    const digest = new Fnv();
    digest.addBytes(new Uint8Array(words.buffer, words.byteOffset, words.byteLength));
    return digest.hex();
}

// One byte per word: 1 where the plug-in wrote the pixel, 0 where it did not.
function shapeDigest(words) {
    const written = new Uint8Array(words.length);
    for (let i = 0; i < words.length; ++i) {
        written[i] = words[i] >>> 24 === 0 ? 1 : 0;
    }
    const digest = new Fnv();
    digest.addBytes(written);
    return digest.hex();
}

// the scenario

export class Scenario {
    constructor(exports) {
        this.exports = exports;
        this.plugin = readDescriptor(exports, exports.QueryModule());
        this.lines = [];
        this.frameSequence = 0;
        this.failures = 0;
        this.samples = this.allocate(SampleBlockBytes);
        this.arena = 0;
        this.arenaWords = 0;
    }

    allocate(bytes) {
        return allocate(this.exports, bytes);
    }

    print(line) {
        this.lines.push(line);
    }

    answered(answer, entry) {
        if ((answer & 0xff) === 0) {
            this.print(`answer ${entry} false`);
            ++this.failures;
        }
    }

    // The arena's words (a fresh view: the memory may have grown), filled with the pattern.
    prepareArena(g) {
        const words = 2 * guardWords(g) + bodyWords(g);
        if (words > this.arenaWords) {
            this.exports.LumoraRelease(this.arena);
            this.arena = this.allocate(words * 4);
            this.arenaWords = words;
        }
        const arena = new Uint32Array(this.exports.memory.buffer, this.arena, words);
        for (let i = 0; i < words; ++i) {
            arena[i] = patternAt(i);
        }
        return arena;
    }

    drawFrames(step, count, g, compare) {
        for (let i = 0; i < count; ++i) {
            fillSamples(this.exports.memory, this.samples);
            const arena = g.noPixels ? null : this.prepareArena(g);
            const pixels = g.noPixels ? 0 : this.arena + 4 * guardWords(g);
            this.answered(
                this.plugin.DrawFrame(pixels, g.width, g.height, g.pitch, this.samples),
                'DrawFrame',
            );
            const words =
                arena && new Uint32Array(this.exports.memory.buffer, this.arena, arena.length);
            if (words && !guardsIntact(words, guardWords(g))) {
                this.print(
                    `frame ${this.frameSequence + 1} (${g.name}) wrote outside its ` +
                        `${g.width}x${g.height}/${g.pitch} buffer`,
                );
                ++this.failures;
            }
            const digest = !words
                ? '0'.repeat(16)
                : compare === 'exact'
                  ? exactDigest(words)
                  : shapeDigest(words);
            ++this.frameSequence;
            this.print(
                `${String(this.frameSequence).padStart(4, '0')} ${step.padEnd(18)} ` +
                    `${g.name.padEnd(12)} ${compare.padEnd(5)} ${digest}`,
            );
        }
    }

    reset() {
        this.plugin.ResetShow();
        this.print('reset');
    }

    toggle() {
        this.answered(this.plugin.ToggleMode(), 'ToggleMode');
        this.print('toggle');
    }

    idle() {
        this.answered(this.plugin.IdleHookA(), 'IdleHookA');
        this.answered(this.plugin.IdleHookB(), 'IdleHookB');
        this.answered(this.plugin.IdleHookC(), 'IdleHookC');
        this.answered(this.plugin.IdleHookD(), 'IdleHookD');
        this.print('idle');
    }

    // Frames 1..900 of the cycling loop, as scenario.c.
    cyclingLoop(step) {
        const G = Geometries;
        this.drawFrames(step, 60, G.Wide, 'exact');
        this.drawFrames(step, 3, G.Flat, 'exact');
        this.drawFrames(step, 1, G.NarrowPitch, 'exact');
        this.drawFrames(step, 1, G.NoPixels, 'exact');
        this.drawFrames(step, 40, G.Square, 'exact');
        this.idle();
        this.drawFrames(step, 40, G.Tall, 'exact');
        this.drawFrames(step, 55, G.Odd, 'exact');
        this.drawFrames(step, 30, G.Small, 'exact');
        this.drawFrames(step, 2, G.ShortEqual, 'exact');
        this.drawFrames(step, 30, G.Column, 'exact');
        this.toggle();
        this.toggle();
        this.drawFrames(step, 39, G.Wide, 'exact');
        this.drawFrames(step, 90, G.Wide, 'exact');
        this.drawFrames(step, 1, G.Upside, 'exact');
        this.drawFrames(step, 60, G.Square, 'exact');
        this.drawFrames(step, 1, G.NoColumns, 'exact');
        this.drawFrames(step, 1, G.Backwards, 'exact');
        this.drawFrames(step, 50, G.Odd, 'exact');
        this.idle();
        this.drawFrames(step, 100, G.Tall, 'exact');
        this.drawFrames(step, 100, G.Small, 'exact');
        this.drawFrames(step, 100, G.Column, 'exact');
        this.drawFrames(step, 60, G.Wide, 'exact');
        this.drawFrames(step, 36, G.Square, 'exact');
    }

    play() {
        const G = Geometries;
        const p = this.plugin;
        this.print(`descriptor lead ${p.LeadWord} flags ${p.FlagWord} name "${p.DisplayName}"`);

        this.drawFrames('before-reset', 2, G.Wide, 'exact');

        this.reset();
        this.cyclingLoop('cycling');
        this.drawFrames('cycling-again', 40, G.Wide, 'exact');

        this.reset();
        this.toggle();
        this.drawFrames('palette', 99, G.Square, 'exact');
        this.drawFrames('palette', 1, G.Wide, 'exact');
        this.drawFrames('palette', 50, G.Odd, 'exact');
        this.toggle();
        this.drawFrames('palette-visit', 10, G.Wide, 'exact');
        this.toggle();
        this.drawFrames('palette', 39, G.Small, 'exact');

        this.drawFrames('palette-refreshed', 1, G.Square, 'shape');
        this.drawFrames('palette-refreshed', 99, G.Square, 'shape');
        this.drawFrames('palette-refreshed', 1, G.Tall, 'shape');
        this.drawFrames('palette-refreshed', 5, G.Tall, 'shape');
        this.toggle();
        this.drawFrames('after-refresh', 94, G.Column, 'exact');
        this.drawFrames('after-refresh', 11, G.Wide, 'exact');
        this.toggle();
        this.drawFrames('palette-refreshed', 4, G.Square, 'shape');

        this.reset();
        this.toggle();
        this.drawFrames('palette-reset', 5, G.Wide, 'exact');
    }
}

// Whether the guards on both sides of the buffer still hold the pattern.
function guardsIntact(words, guard) {
    for (let i = 0; i < words.length; ++i) {
        if ((i < guard || i >= words.length - guard) && words[i] !== patternAt(i)) {
            return false;
        }
    }
    return true;
}

// Plays the whole scenario on an instantiated module: its digest lines and its count of faults.
export function playScenario(exports) {
    const scenario = new Scenario(exports);
    const descriptor = exports.QueryModule();
    scenario.play();
    if (exports.QueryModule() !== descriptor) {
        scenario.print('QueryModule answered another address');
        ++scenario.failures;
    }
    return { lines: scenario.lines, failures: scenario.failures };
}
