// video-file.js: the encoders and the container of a saved video. WebCodecs encodes the frames
// (H.264 into MP4 where the browser has it, else VP9 into WebM) and the sound (AAC where offered,
// else Opus); mediabunny muxes the packets into a file built from blobs as it is written, so the
// tab holds no second copy of it. Each encoder's queue is kept short: whoever feeds it waits.
import * as Media from './mediabunny.js';

// The browsers that encode video in the page, for the line that says what is missing.
export const EncodingBrowsers =
    'Chrome or Edge 94 and later, Firefox 130 and later, Safari 26 and later';

// The frames waiting in the video encoder, and the sound blocks in the sound encoder, before the
// page waits for them.
const VideoQueue = 4;
const AudioQueue = 16;

// What the browser lacks to save a video at all; null when it has WebCodecs.
export function missingFeature() {
    for (const name of ['VideoEncoder', 'AudioEncoder', 'AudioDecoder', 'VideoFrame']) {
        if (typeof globalThis[name] === 'undefined') {
            return name;
        }
    }
    return null;
}

// H.264 at a level for any size and rate the page draws; VP9 likewise. Baseline first: it has no
// B-frames, so every frame is shown as it is decoded and the picture starts at 0 with the sound
// (Firefox's Main and High encoders reorder frames, and the file's pictures then start one or
// two frames late, which players follow: the picture plays 33 to 67 ms behind the sound).
const VideoChoices = [
    { container: 'mp4', codec: 'avc', string: 'avc1.420034', extra: { avc: { format: 'avc' } } },
    { container: 'mp4', codec: 'avc', string: 'avc1.4d0034', extra: { avc: { format: 'avc' } } },
    { container: 'mp4', codec: 'avc', string: 'avc1.640034', extra: { avc: { format: 'avc' } } },
    { container: 'webm', codec: 'vp9', string: 'vp09.00.51.08', extra: {} },
];

// A bit rate for the picture: sparse traces on black need little.
function videoBitrate(width, height, fps) {
    return Math.max(500_000, Math.round(width * height * fps * 0.12));
}

// The first video encoding the browser offers for this picture: with alpha only VP9 in WebM.
export async function chooseVideo(width, height, fps, alpha) {
    for (const choice of VideoChoices) {
        if (alpha && choice.container !== 'webm') {
            continue;
        }
        const config = {
            codec: choice.string,
            width,
            height,
            framerate: fps.num / fps.den,
            bitrate: videoBitrate(width, height, fps.num / fps.den),
            alpha: alpha ? 'keep' : 'discard',
            ...choice.extra,
        };
        const { supported } = await VideoEncoder.isConfigSupported(config).catch(() => ({}));
        if (supported) {
            return { ...choice, config };
        }
    }
    return null;
}

// AAC where the container takes it and the browser offers it, else Opus.
export async function chooseAudio(container, sampleRate, numberOfChannels) {
    const choices = [
        ...(container === 'mp4' ? [{ codec: 'aac', string: 'mp4a.40.2' }] : []),
        { codec: 'opus', string: 'opus' },
    ];
    for (const choice of choices) {
        const config = { codec: choice.string, sampleRate, numberOfChannels, bitrate: 160_000 };
        const { supported } = await AudioEncoder.isConfigSupported(config).catch(() => ({}));
        if (supported) {
            return { ...choice, config };
        }
    }
    return null;
}

// Opus's rate, at which its header counts the encoder's start-up delay (pre-skip), and the delay
// of the reference encoder, for an encoder that gives no header.
const OpusRate = 48000;
const OpusDelay = 312;

const bytesOf = (data) =>
    ArrayBuffer.isView(data)
        ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength)
        : new Uint8Array(data);

// The SPS (7) and PPS (8) units of a frame of length-prefixed H.264 NAL units.
function parameterSets(data, lengthSize) {
    const sets = { 7: [], 8: [] };
    for (let at = 0; at + lengthSize <= data.length;) {
        let length = 0;
        for (let i = 0; i < lengthSize; ++i) {
            length = length * 256 + data[at + i];
        }
        at += lengthSize;
        const unit = data.subarray(at, at + length);
        at += length;
        sets[unit[0] & 0x1f]?.push(unit);
    }
    return sets;
}

// The SPS and PPS units an avcC record lists, or null where it is not one.
function describedSets(d) {
    const sets = { 7: [], 8: [] };
    let at = 5;
    for (const type of [7, 8]) {
        const count = d[at++] & (type === 7 ? 0x1f : 0xff);
        for (let n = 0; n < count; ++n) {
            const length = (d[at] << 8) | d[at + 1];
            sets[type].push(d.subarray(at + 2, at + 2 + length));
            at += 2 + length;
        }
    }
    return at <= d.length ? sets : null;
}

const sameUnits = (a, b) =>
    a.length === b.length &&
    a.every((unit, n) => unit.length === b[n].length && unit.every((x, i) => x === b[n][i]));

// An encoder's avcC checked against the parameter sets its first key frame carries. Firefox's
// H.264 encoders give a record whose SPS and PPS have their NAL header byte twice (67 67 42 ...),
// which a player that sets up its decoder from the file's record cannot read; where the key frame
// carries its own SPS and PPS and the record says otherwise, the record is made from them.
export function mendAvcDescription(description, keyFrame) {
    const d = bytesOf(description);
    if (d.length < 7 || d[0] !== 1) {
        return description;
    }
    const lengthSize = (d[4] & 3) + 1;
    const carried = parameterSets(keyFrame, lengthSize);
    const described = describedSets(d);
    if (carried[7].length === 0 || carried[8].length === 0) {
        return description;
    }
    if (described && sameUnits(described[7], carried[7]) && sameUnits(described[8], carried[8])) {
        return description;
    }
    const [sps] = carried[7];
    const units = (list) => list.flatMap((unit) => [unit.length >> 8, unit.length & 0xff, ...unit]);
    return new Uint8Array([
        ...[1, sps[1], sps[2], sps[3], 0xfc | (lengthSize - 1)],
        ...[0xe0 | carried[7].length, ...units(carried[7])],
        ...[carried[8].length, ...units(carried[8])],
    ]);
}

// How far, in seconds, the sound encoder's output lags its input: what a decoder drops before
// the first sample that was fed in. Opus says it in its header; AAC encoders say nothing.
function encoderDelay(codec, description) {
    if (codec !== 'opus') {
        return 0;
    }
    if (!description) {
        return OpusDelay / OpusRate;
    }
    const bytes = bytesOf(description);
    const magic = String.fromCharCode(...bytes.subarray(0, 8));
    return magic === 'OpusHead' && bytes.length >= 12
        ? (bytes[10] | (bytes[11] << 8)) / OpusRate
        : OpusDelay / OpusRate;
}

// Waits until the encoder holds at most `most` items, or throws its failure.
function drained(coder, most, failed) {
    if (coder.encodeQueueSize <= most) {
        return null;
    }
    return Promise.race([
        failed,
        new Promise((resolve) => {
            const check = () => {
                if (coder.encodeQueueSize <= most) {
                    coder.removeEventListener('dequeue', check);
                    resolve();
                }
            };
            coder.addEventListener('dequeue', check);
        }),
    ]);
}

// The file as it is written: appended parts, and the few writes that land on written bytes
// (the container's sizes, filled in at the end) laid over them when the file is taken.
class BlobWriter {
    constructor() {
        this.parts = [];
        this.size = 0;
        this.patches = [];
    }

    write({ data, position }) {
        if (position > this.size) {
            this.parts.push(new Blob([new Uint8Array(position - this.size)]));
            this.size = position;
        }
        const overlap = Math.min(this.size - position, data.length);
        if (overlap > 0) {
            this.patches.push({ position, data: data.slice(0, overlap) });
        }
        if (overlap < data.length) {
            this.parts.push(new Blob([data.slice(overlap)]));
            this.size += data.length - overlap;
        }
    }

    blob(type) {
        let file = new Blob(this.parts, { type });
        for (const { position, data } of this.patches) {
            file = new Blob([file.slice(0, position), data, file.slice(position + data.length)], {
                type,
            });
        }
        return file;
    }
}

// A video being written: encode frames and sound blocks into it, then finish or cancel.
export class VideoFile {
    constructor(video, audio) {
        this.video = video;
        this.audio = audio;
        this.writer = new BlobWriter();
        const format =
            video.container === 'mp4'
                ? new Media.Mp4OutputFormat({ fastStart: 'fragmented' })
                : new Media.WebMOutputFormat();
        this.mimeType = video.container === 'mp4' ? 'video/mp4' : 'video/webm';
        this.output = new Media.Output({
            format,
            target: new Media.StreamTarget(
                new WritableStream({ write: (chunk) => this.writer.write(chunk) }),
                { chunked: true, chunkSize: 4 << 20 },
            ),
        });
        this.videoSource = new Media.EncodedVideoPacketSource(video.codec);
        this.output.addVideoTrack(this.videoSource, { frameRate: video.config.framerate });
        if (audio) {
            this.audioSource = new Media.EncodedAudioPacketSource(audio.codec);
            this.output.addAudioTrack(this.audioSource);
        }
        let fail;
        this.failed = new Promise((_, reject) => (fail = reject));
        this.failed.catch(() => {});
        this.fail = fail;
        this.muxing = Promise.resolve();
        const mux = (source, retime) => (chunk, meta) => {
            const packet = retime(Media.EncodedPacket.fromEncodedChunk(chunk), meta);
            this.muxing = this.muxing.then(() => source.add(packet, meta)).catch(fail);
        };
        const mendVideo = (chunk, meta) => {
            if (video.codec === 'avc' && meta?.decoderConfig?.description) {
                const frame = new Uint8Array(chunk.byteLength);
                chunk.copyTo(frame);
                const description = mendAvcDescription(meta.decoderConfig.description, frame);
                meta = { ...meta, decoderConfig: { ...meta.decoderConfig, description } };
            }
            return meta;
        };
        const muxVideo = mux(this.videoSource, (packet) => packet);
        this.videoEncoder = new VideoEncoder({
            output: (chunk, meta) => muxVideo(chunk, mendVideo(chunk, meta)),
            error: fail,
        });
        this.videoEncoder.configure(video.config);
        // The sound's packets are moved back by the encoder's start-up delay, so that the song's
        // first sample plays with the first picture: the container then tells players to drop
        // what comes before 0 (an edit list in MP4, the codec delay in WebM).
        this.soundDelay = encoderDelay(audio?.codec, null);
        const retimeSound = (packet, meta) => {
            if (meta?.decoderConfig) {
                this.soundDelay = encoderDelay(audio.codec, meta.decoderConfig.description);
            }
            return packet.clone({ timestamp: packet.timestamp - this.soundDelay });
        };
        if (audio) {
            this.audioEncoder = new AudioEncoder({
                output: mux(this.audioSource, retimeSound),
                error: fail,
            });
            this.audioEncoder.configure(audio.config);
        }
        this.soundEnd = 0; // microseconds: where the sound fed in so far ends
        this.waited = 0; // milliseconds spent waiting for the encoders
    }

    async start() {
        await this.output.start();
    }

    async wait(coder, most) {
        const wait = drained(coder, most, this.failed);
        if (wait) {
            const start = performance.now();
            await wait;
            this.waited += performance.now() - start;
        }
    }

    // A frame into the encoder (which then owns it); waits while the encoder's queue is full.
    async addFrame(frame, keyFrame) {
        try {
            this.videoEncoder.encode(frame, { keyFrame });
        } finally {
            frame.close();
        }
        await this.wait(this.videoEncoder, VideoQueue);
    }

    // A decoded block of the song (an mediabunny AudioSample) into the sound's encoder.
    async addSound(block) {
        if (!this.audioEncoder) {
            return;
        }
        const data = block.toAudioData();
        this.soundEnd = data.timestamp + (data.numberOfFrames * 1e6) / data.sampleRate;
        try {
            this.audioEncoder.encode(data);
        } finally {
            data.close();
        }
        await this.wait(this.audioEncoder, AudioQueue);
    }

    // Silence after the song, as long as the encoder's delay: the encoder holds back that much of
    // what it was given, the song's last samples, until more comes.
    endSound() {
        const { sampleRate, numberOfChannels } = this.audio.config;
        const frames = Math.ceil(this.soundDelay * sampleRate);
        if (frames === 0) {
            return;
        }
        const silence = new AudioData({
            format: 'f32-planar',
            sampleRate,
            numberOfChannels,
            numberOfFrames: frames,
            timestamp: this.soundEnd,
            data: new Float32Array(frames * numberOfChannels),
        });
        try {
            this.audioEncoder.encode(silence);
        } finally {
            silence.close();
        }
    }

    // The finished file as a Blob.
    async finish() {
        if (this.audioEncoder) {
            this.endSound();
        }
        const start = performance.now();
        await Promise.race([
            this.failed,
            Promise.all([this.videoEncoder.flush(), this.audioEncoder?.flush()]),
        ]);
        this.waited += performance.now() - start;
        await this.muxing;
        await Promise.race([this.failed, this.muxing]);
        this.close();
        await this.output.finalize();
        return this.writer.blob(this.mimeType);
    }

    // Stops the encoders and drops the file. The container is let go without waiting: it may
    // still wait for packets that the closed encoders will never give.
    async cancel() {
        this.close();
        this.output.cancel().catch(() => {});
    }

    close() {
        for (const coder of [this.videoEncoder, this.audioEncoder]) {
            if (coder && coder.state !== 'closed') {
                coder.close();
            }
        }
    }
}
