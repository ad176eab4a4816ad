// song.js: a song file decoded as `lumora render` reads it, for saving a video: demuxed by
// mediabunny, decoded by the browser's WebCodecs (never resampled), at the song's own rate. The
// samples become the module's sample bytes as the host maps them (host/src/frame/
// sample_mapping.cpp) and are kept only from the current frame's first sample on; each decoded
// block is also handed on once (to the sound's encoder) and then let go.
import * as Media from './mediabunny.js';

// The samples each frame's record carries, per channel.
export const RecordSamples = 512;

// A 32-bit float, as the host holds every sample, from each format's integers (as FFmpeg's
// converter gives them: the integer over 2^(bits - 1); u8 around 128).
const ToFloat = {
    u8: (v) => Math.fround((v - 128) / 128),
    s16: (v) => Math.fround(v / 32768),
    s32: (v) => Math.fround(v / 2147483648),
    f32: (v) => v,
};
const Arrays = { u8: Uint8Array, s16: Int16Array, s32: Int32Array, f32: Float32Array };

// std::lrint: to the nearest integer, halves to the even one.
function roundHalfEven(x) {
    const r = Math.round(x);
    return r - x === 0.5 && r % 2 !== 0 ? r - 1 : r;
}

// The host's SampleByte: round(s * 128) clamped to -128..127, offset by 128 or kept as its low
// byte; NaN is silence.
export function sampleByte(sample, mapping) {
    const scaled = Number.isNaN(sample)
        ? 0
        : Math.min(Math.max(Math.fround(sample * 128), -128), 127);
    const level = roundHalfEven(scaled);
    return mapping === 'signed' ? level & 0xff : level + 128;
}

// Each 16-bit sample's byte, worked out once.
function s16Bytes(mapping) {
    const table = new Uint8Array(65536);
    for (let v = -32768; v < 32768; ++v) {
        table[v & 0xffff] = sampleByte(ToFloat.s16(v), mapping);
    }
    return table;
}

// A file opened: its track, rate, length in samples, tags. Throws a sentence when the browser
// cannot read or decode it.
export async function openSong(file) {
    const input = new Media.Input({
        source: new Media.BlobSource(file),
        formats: Media.ALL_FORMATS,
    });
    const cannot = `${file.name} is not a sound file this browser can decode`;
    let track;
    try {
        track = await input.getPrimaryAudioTrack();
    } catch {
        throw new Error(`${cannot}.`);
    }
    if (!track) {
        throw new Error(`${cannot}: it holds no sound.`);
    }
    if (!(await track.canDecode())) {
        throw new Error(`${cannot}: its sound is ${track.codec || 'of an unknown kind'}.`);
    }
    const rate = track.sampleRate;
    const length = Math.round((await track.computeDuration()) * rate);
    const tags = await input.getMetadataTags().catch(() => ({}));
    return { input, track, rate, channels: track.numberOfChannels, length, tags };
}

// The two traced channels' bytes of a song as it decodes, from a first sample on.
export class SongSamples {
    constructor(song, mapping, onBlock) {
        this.song = song;
        this.mapping = mapping;
        this.silence = sampleByte(0, mapping);
        this.table = s16Bytes(mapping);
        this.onBlock = onBlock;
        this.blocks = new Media.AudioSampleSink(song.track).samples();
        this.base = 0; // the sample index of upper[0]
        this.count = 0; // samples held
        this.upper = new Uint8Array(1 << 16);
        this.lower = new Uint8Array(1 << 16);
        this.ended = false;
    }

    // Decodes on until the samples before `end` are held, or the song ends.
    async decodeTo(end) {
        while (!this.ended && this.base + this.count < end) {
            const { value: block, done } = await this.blocks.next();
            if (done) {
                this.ended = true;
                break;
            }
            try {
                this.append(block);
                await this.onBlock(block);
            } finally {
                block.close();
            }
        }
    }

    // Decodes the rest, for the sound track.
    async decodeAll() {
        for (;;) {
            this.drop(this.base + this.count);
            if (this.ended) {
                return;
            }
            await this.decodeTo(this.base + this.count + 1);
        }
    }

    append(block) {
        const format = block.format.replace('-planar', '');
        const frames = block.numberOfFrames;
        this.reserve(this.count + frames);
        const channel = (index) => {
            const values = new Arrays[format](frames);
            block.copyTo(values, { planeIndex: index, format: `${format}-planar` });
            return values;
        };
        const left = channel(0);
        const right = block.numberOfChannels > 1 ? channel(1) : left;
        const at = this.count;
        const table = this.table;
        for (const [values, bytes] of [
            [left, this.upper],
            [right, this.lower],
        ]) {
            if (format === 's16') {
                for (let i = 0; i < frames; ++i) {
                    bytes[at + i] = table[values[i] & 0xffff];
                }
            } else {
                const toFloat = ToFloat[format];
                for (let i = 0; i < frames; ++i) {
                    bytes[at + i] = sampleByte(toFloat(values[i]), this.mapping);
                }
            }
        }
        this.count += frames;
    }

    // Room for `count` samples, growing only when the held stretch is longer than ever before.
    reserve(count) {
        if (count <= this.upper.length) {
            return;
        }
        const grow = (old) => {
            const bytes = new Uint8Array(Math.max(count, 2 * old.length));
            bytes.set(old.subarray(0, this.count));
            return bytes;
        };
        this.upper = grow(this.upper);
        this.lower = grow(this.lower);
    }

    // Lets go of the samples before `first`.
    drop(first) {
        const gone = Math.min(Math.max(first - this.base, 0), this.count);
        if (gone > 0) {
            this.upper.copyWithin(0, gone, this.count);
            this.lower.copyWithin(0, gone, this.count);
            this.base += gone;
            this.count -= gone;
        }
    }

    // Fills the record's two channels with the RecordSamples samples from `first` on (silence
    // before the start and past the end), as the host's Read; the header word carries nothing.
    async fill(record, first) {
        await this.decodeTo(first + RecordSamples);
        this.drop(first);
        record.fill(0, 0, 4);
        const upper = record.subarray(4, 4 + RecordSamples);
        const lower = record.subarray(4 + RecordSamples, 4 + 2 * RecordSamples);
        upper.fill(this.silence);
        lower.fill(this.silence);
        const from = Math.max(first, this.base, 0);
        const to = Math.min(first + RecordSamples, this.base + this.count, this.song.length);
        if (to > from) {
            upper.set(this.upper.subarray(from - this.base, to - this.base), from - first);
            lower.set(this.lower.subarray(from - this.base, to - this.base), from - first);
        }
    }
}
