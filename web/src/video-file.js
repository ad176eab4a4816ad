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

// H.264 at a level for any size and rate the page draws; VP9 likewise.
const VideoChoices = [
    { container: 'mp4', codec: 'avc', string: 'avc1.640034', extra: { avc: { format: 'avc' } } },
    { container: 'mp4', codec: 'avc', string: 'avc1.4d0034', extra: { avc: { format: 'avc' } } },
    { container: 'mp4', codec: 'avc', string: 'avc1.420034', extra: { avc: { format: 'avc' } } },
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
        const mux = (source) => (chunk, meta) => {
            const packet = Media.EncodedPacket.fromEncodedChunk(chunk);
            this.muxing = this.muxing.then(() => source.add(packet, meta)).catch(fail);
        };
        this.videoEncoder = new VideoEncoder({ output: mux(this.videoSource), error: fail });
        this.videoEncoder.configure(video.config);
        if (audio) {
            this.audioEncoder = new AudioEncoder({ output: mux(this.audioSource), error: fail });
            this.audioEncoder.configure(audio.config);
        }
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
        try {
            this.audioEncoder.encode(data);
        } finally {
            data.close();
        }
        await this.wait(this.audioEncoder, AudioQueue);
    }

    // The finished file as a Blob.
    async finish() {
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
