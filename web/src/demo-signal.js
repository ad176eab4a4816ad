// demo-signal.js: the built-in demo signal that `lumora play` plays without a song, made the
// same way as host/src/audio/demo_signal.cpp: a lead voice and a kick on the first channel, a
// bass line and hats on the second, rests where a trace flattens, and loud stabs where both
// traces jump. The two are equal sample for sample as 32-bit floats: ctest's
// DemoSignalMatchesThePage runs web/tests/demo-signal.mjs on what the host writes.
export const DemoSampleRate = 44100;
export const DemoSeconds = 20;

const Beat = 0.5; // 120 beats a minute
const Cycle = 16 * Beat; // the arrangement repeats every eight seconds
const TwoPi = 2 * Math.PI;
const Melody = [0, 4, 7, 12, 7, 4, 9, 7, 0, 5, 9, 12, 14, 12, 7, 4];
const Bass = [0, 0, 5, 3, 0, 7, 5, 3];

const Semitone = 1.0594630943592953; // 2^(1/12)

// base raised by steps semitones, by products alone, as the host does: Math.pow and the C
// library's pow differ in the last place.
function semitones(base, steps) {
    let ratio = 1;
    for (let k = 0; k < steps; ++k) {
        ratio *= Semitone;
    }
    return base * ratio;
}

// The low 64 bits of a * b, each given as [high, low] 32-bit halves, in 16-bit pieces so that
// every partial sum stays exact in a double.
function multiply64([aHigh, aLow], [bHigh, bLow]) {
    const a = [aLow & 0xffff, aLow >>> 16, aHigh & 0xffff, aHigh >>> 16];
    const b = [bLow & 0xffff, bLow >>> 16, bHigh & 0xffff, bHigh >>> 16];
    const pieces = [];
    let carry = 0;
    for (let k = 0; k < 4; ++k) {
        let sum = carry;
        for (let j = 0; j <= k; ++j) {
            sum += a[j] * b[k - j];
        }
        pieces.push(sum % 0x10000);
        carry = Math.floor(sum / 0x10000);
    }
    return [(pieces[2] + pieces[3] * 0x10000) >>> 0, (pieces[0] + pieces[1] * 0x10000) >>> 0];
}

// A repeatable noise value in -1..1 for sample i (the host's 64-bit steps).
function noise(i) {
    let [high, low] = multiply64([0, i], [0x9e3779b9, 0x7f4a7c15]);
    low = (low ^ ((low >>> 29) | (high << 3))) >>> 0; // x ^= x >> 29
    high = (high ^ (high >>> 29)) >>> 0;
    [high, low] = multiply64([high, low], [0xbf58476d, 0x1ce4e5b9]);
    low = (low ^ high) >>> 0; // x ^= x >> 32
    return (low & 0xffffff) / 0x7fffff - 1;
}

function within(t, from, to) {
    return t >= from && t < to;
}

// One stereo sample at index i: [upper, lower].
export function demoSample(i) {
    const t = i / DemoSampleRate;
    const c = t % Cycle; // place in the arrangement
    const beat = Math.floor(c / Beat); // 0..15
    const b = c - beat * Beat; // time since the beat

    const note = semitones(220, Melody[beat]);
    const vibrato = 1 + 0.004 * Math.sin(TwoPi * 5.5 * t);
    const lead =
        (Math.sin(TwoPi * note * vibrato * t) + 0.3 * Math.sin(TwoPi * 2 * note * t)) *
        0.45 *
        Math.exp(-3 * b);
    const kickPitch = 50 + 90 * Math.exp(-30 * b);
    const kick = 0.6 * Math.sin(TwoPi * kickPitch * b) * Math.exp(-9 * b);

    const root = semitones(55, Bass[Math.floor(beat / 2)]);
    let bass = 0;
    for (let h = 1; h <= 4; ++h) {
        bass += Math.sin(TwoPi * h * root * t) / h;
    }
    bass *= 0.35;
    const off = (c + Beat / 2) % Beat;
    const hats = 0.35 * noise(i) * Math.exp(-40 * off);

    let left = lead + kick;
    let right = bass + hats;
    if (within(c, 3, 4)) {
        left = 0;
    }
    if (within(c, 4.5, 5)) {
        right = 0;
    }
    if (within(c, 5.5, 6)) {
        left = right = 0;
    }
    if (within(c, 7, 7.25) || within(c, 7.5, 7.625)) {
        const square = Math.sin(TwoPi * 110 * t) >= 0 ? 1 : -1;
        const fifth = Math.sin(TwoPi * 165 * t) >= 0 ? 1 : -1;
        left = 0.55 * square + 0.4 * fifth;
        right = 0.55 * fifth - 0.4 * square;
    }
    return [Math.tanh(1.2 * left) * 0.95, Math.tanh(1.2 * right) * 0.95];
}
