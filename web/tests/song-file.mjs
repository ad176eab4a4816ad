// song-file.mjs: songs for the page's tests and speed runs, made here sample by sample.
import { writeFileSync } from 'node:fs';

// A 16-bit WAV: noise spanning the whole range on the left (every rounding of a sample to its
// byte, clamping included) and a tone on the right, at rate; mono, the tone under a quieter
// noise. The noise is what a saved video's sound is aligned with the song by.
export function writeSong(path, seconds, rate, channels) {
    const frames = Math.round(rate * seconds);
    const data = Buffer.alloc(frames * 2 * channels);
    let seed = 12345;
    for (let i = 0, at = 0; i < frames; ++i) {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        const tone = Math.round(9000 * Math.sin((2 * Math.PI * 330 * i) / rate));
        const noise = ((seed >>> 8) - 0x800000) >> 8;
        const values = channels === 2 ? [noise, tone] : [tone + (noise >> 2)];
        for (const value of values) {
            data.writeInt16LE(Math.max(-32768, Math.min(32767, value)), at);
            at += 2;
        }
    }
    writeFileSync(path, wavFile(rate, channels, data));
}

// A stereo 16-bit WAV of sharp attacks out of silence, as scripts/av-sync.py measures them: a
// 0.1 s burst of a 440 Hz tone every half second, from the first sample on.
export function writeBursts(path, seconds, rate) {
    const frames = Math.round(rate * seconds);
    const data = Buffer.alloc(frames * 4);
    for (let i = 0; i < frames; ++i) {
        const t = (i % (rate / 2)) / rate;
        const value = t < 0.1 ? Math.round(26000 * Math.sin(2 * Math.PI * 440 * t)) : 0;
        data.writeInt16LE(value, 4 * i);
        data.writeInt16LE(value, 4 * i + 2);
    }
    writeFileSync(path, wavFile(rate, 2, data));
}

// A 16-bit PCM WAV of interleaved samples.
export function wavFile(rate, channels, data) {
    const header = Buffer.alloc(44);
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + data.length, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20); // PCM
    header.writeUInt16LE(channels, 22);
    header.writeUInt32LE(rate, 24);
    header.writeUInt32LE(rate * 2 * channels, 28);
    header.writeUInt16LE(2 * channels, 32);
    header.writeUInt16LE(16, 34);
    header.write('data', 36);
    header.writeUInt32LE(data.length, 40);
    return Buffer.concat([header, data]);
}

// A sound whose every sample is known as the analysers give it (unsigned bytes, silence at 128):
// a ramp on the left and a square of another pitch on the right, neither ever at 128. A 16-bit
// sample (b - 128) * 256 becomes exactly b, and the loop holds whole periods of both.
export const RampPeriod = 96;
export const SquarePeriod = 160;
export const rampByte = (n) => 29 + 2 * (n % RampPeriod);
export const squareByte = (n) => (n % SquarePeriod < SquarePeriod / 2 ? 60 : 196);

export function rampSquareWav(rate) {
    const frames = 100 * 480; // 480: the periods' least common multiple
    const data = Buffer.alloc(frames * 4);
    for (let i = 0; i < frames; ++i) {
        data.writeInt16LE((rampByte(i) - 128) * 256, 4 * i);
        data.writeInt16LE((squareByte(i) - 128) * 256, 4 * i + 2);
    }
    return wavFile(rate, 2, data);
}

// Whether bytes are consecutive samples of a periodic signal, from some phase.
export function isStretchOf(bytes, signal, period) {
    for (let phase = 0; phase < period; ++phase) {
        if (bytes.every((byte, i) => byte === signal(phase + i))) {
            return true;
        }
    }
    return false;
}
