// save-job.js: the work of Save video, which runs in a worker where the browser has one with
// OffscreenCanvas and WebCodecs (save-worker.js), else on the page (save-video.js): the song
// drawn from its start to its end on a module instance of its own, frame k from the 512 samples
// per trace that `lumora render` gives frame k at the song's own rate, and encoded with its
// sound into NAME.mp4 or NAME.webm. Decoding, drawing and encoding run as one pipeline: the song
// is decoded only as far as the frame being drawn needs, and drawing waits while the encoder's
// queue is full, so neither the frames nor the sound are ever all held.
import { allocate, readDescriptor, SampleRecordBytes } from './plugin-host.js';
import { Composer, EmptyPixel, coverArt, cornerText, drawBackdrop } from './backdrop.js';
import { isComposed } from './look.js';
import { applyTrail } from './picture.js';
import { openSong, SongSamples } from './song.js';
import { chooseAudio, chooseVideo, EncodingBrowsers, VideoFile } from './video-file.js';

// The colours of a yuv420p frame: BT.601, limited range, as render writes them.
const Bt601 = {
    primaries: 'smpte170m',
    transfer: 'smpte170m',
    matrix: 'smpte170m',
    fullRange: false,
};

// A key frame every this many seconds.
const KeyFrameSeconds = 2;
// The longest stretch of work between two breaths, in milliseconds: chances for the live page to
// draw (a save on the page) or for a Cancel to arrive (in the worker).
const WorkSlice = 12;

// The first sample of frame k's record: the host's FrameFirstSample, in exact integers.
export function frameFirstSample(k, rate, fps) {
    return Number((BigInt(k) * BigInt(rate) * BigInt(fps.den)) / BigInt(fps.num));
}

// The frames of a song of `length` samples: the host's FrameAt of its length, at least one.
export function frameCount(length, rate, fps) {
    return Math.max(Math.ceil((length / rate) * (fps.num / fps.den) - 1e-9), 1);
}

// A moment for the page's frames, or the worker's messages.
function breathe() {
    return new Promise((resolve) => setTimeout(resolve, 0));
}

// The encodings for a picture and a song, as this browser offers them.
export async function chooseEncodings(width, height, fps, alpha, rate, channels) {
    const video = await chooseVideo(width, height, fps, alpha);
    const audio = video && (await chooseAudio(video.container, rate, channels));
    return { video, audio };
}

// One save. loadModule: a fresh instance of the module and its converter; onFrame (tests):
// called with each frame's RGBA bytes as handed over; onProgress(done, frames); choose: the
// encodings (chooseEncodings, or the page's answer to a worker).
export class SaveJob {
    constructor({ loadModule, onFrame, onProgress, choose }) {
        Object.assign(this, { loadModule, onFrame, onProgress, choose });
        this.cancelled = false;
    }

    cancel() {
        this.cancelled = true;
    }

    // The song file drawn with the look: { blob, name, saved (its figures) }, or null when
    // cancelled.
    async run(file, look, image) {
        let output = null;
        try {
            return await this.render(file, look, image, (file) => (output = file));
        } catch (error) {
            await output?.cancel();
            throw error;
        }
    }

    // The video as a blob, its name and figures; null when cancelled. `started` gets the
    // VideoFile as soon as there is one, to cancel it on a failure.
    async render(file, look, image, started) {
        const [width, height] = look.size;
        const song = await openSong(file);
        const alpha = look.background.kind === 'transparent';
        const { video, audio } = await this.choose(
            width,
            height,
            look.fps,
            alpha,
            song.rate,
            song.channels,
        );
        if (!video) {
            throw new Error(
                alpha
                    ? 'This browser cannot encode a video with transparency (VP9 with alpha); ' +
                          'choose a background.'
                    : `This browser encodes neither H.264 nor VP9 at ${width}x${height}; ` +
                          `${EncodingBrowsers} do.`,
            );
        }
        if (!audio) {
            throw new Error(`This browser cannot encode the sound of ${file.name} (Opus or AAC).`);
        }
        const name = `${file.name.replace(/\.[^.]*$/, '') || 'lumora'}.${video.container}`;
        const output = new VideoFile(video, audio);
        started(output);
        const backdrop = isComposed(look) ? await this.backdrop(look, song, image) : null;
        const frames = frameCount(song.length, song.rate, look.fps);
        this.module ??= await this.loadModule();
        const { exports, converter } = this.module;
        const plugin = readDescriptor(exports, exports.QueryModule());
        const samples = new SongSamples(song, look.samples, (block) => output.addSound(block));
        await output.start();
        const progress = { show: (done) => this.onProgress(done, frames, name) };
        progress.show(0);
        const stats = { frames, draw: 0, decode: 0, start: performance.now() };
        const drawer = new FrameDrawer(exports, plugin, converter, look, backdrop);
        try {
            return await this.drawAll(
                song,
                look,
                output,
                samples,
                drawer,
                plugin,
                progress,
                stats,
                {
                    name,
                    video,
                    audio,
                },
            );
        } finally {
            drawer.release();
        }
    }

    // Every frame into the video, then the rest of the sound; the file, or null when cancelled.
    async drawAll(song, look, output, samples, drawer, plugin, progress, stats, what) {
        const { name, video, audio } = what;
        const [width, height] = look.size;
        const frames = stats.frames;
        plugin.ResetShow();
        if (look.programme !== 'cycling') {
            plugin.ToggleMode();
        }
        const keyEvery = Math.max(1, Math.round((KeyFrameSeconds * look.fps.num) / look.fps.den));
        let slice = performance.now();
        for (let k = 0; k < frames; ++k) {
            if (this.cancelled) {
                await output.cancel();
                return null;
            }
            const decodeStart = performance.now();
            await samples.fill(drawer.record(), frameFirstSample(k, song.rate, look.fps));
            const drawStart = performance.now();
            stats.decode += drawStart - decodeStart;
            const timestamp = Math.round((k * 1e6 * look.fps.den) / look.fps.num);
            const duration = Math.round(((k + 1) * 1e6 * look.fps.den) / look.fps.num) - timestamp;
            const frame = drawer.draw(timestamp, duration);
            stats.draw += performance.now() - drawStart;
            if (this.onFrame) {
                await this.onFrame(drawer.rgba(), k);
            }
            await output.addFrame(frame, k % keyEvery === 0);
            if (performance.now() - slice > WorkSlice) {
                progress.show(k + 1);
                await breathe();
                slice = performance.now();
            }
        }
        // Every frame is drawn: the bar reads 100 % while the rest of the sound and the encoders'
        // queues go into the file.
        progress.show(frames);
        const decodeStart = performance.now();
        await samples.decodeAll();
        stats.decode += performance.now() - decodeStart;
        if (this.cancelled) {
            await output.cancel();
            return null;
        }
        const blob = await output.finish();
        stats.seconds = (performance.now() - stats.start) / 1000;
        const saved = {
            name,
            frames,
            width,
            height,
            seconds: stats.seconds,
            drawSeconds: stats.draw / 1000,
            decodeSeconds: stats.decode / 1000,
            encoderWaitSeconds: output.waited / 1000,
            video: video.string,
            audio: audio.string,
            bytes: blob.size,
        };
        return { blob, name, saved };
    }

    async backdrop(look, song, image) {
        let picture = null;
        if (look.background.kind === 'cover') {
            picture = await coverArt(song.tags).catch(() => null);
            if (!picture) {
                throw new Error('The song holds no cover art to lay under the picture.');
            }
        } else if (look.background.kind === 'image') {
            picture = image || (await loadImage(look.background.image));
        }
        const [width, height] = look.size;
        return drawBackdrop(width, height, look, picture, cornerText(look, song.tags));
    }
}

// An image for the background from its address.
async function loadImage(address) {
    try {
        const response = await fetch(address);
        if (!response.ok) {
            throw new Error(String(response.status));
        }
        return await createImageBitmap(await response.blob());
    } catch {
        throw new Error(`Cannot load the background image ${address}.`);
    }
}

// Frames of the saved video on the saving instance of the module: the trail, DrawFrame, and the
// picture as a VideoFrame (straight from the RGBA converter, or laid over the backdrop).
class FrameDrawer {
    constructor(exports, plugin, converter, look, backdrop) {
        const [width, height] = look.size;
        Object.assign(this, { exports, plugin, converter, width, height, backdrop });
        this.pitch = width + 2;
        this.trail = look.trail;
        this.empty = backdrop ? EmptyPixel : 0;
        this.buffer = allocate(exports, height * this.pitch * 4);
        this.rgbaBlock = allocate(exports, width * height * 4);
        this.recordBlock = allocate(exports, SampleRecordBytes);
        // Even sizes go to the encoder as yuv420p, converted as render converts (rgba.wasm):
        // the encoders' own conversion of RGBA frames is the slowest part of a save.
        this.yuv = width % 2 === 0 && height % 2 === 0 && !backdrop;
        this.yuvBlock = this.yuv ? allocate(exports, (width * height * 3) / 2) : 0;
        this.pixels().fill(this.empty);
        this.composer =
            backdrop &&
            new Composer(width, height, backdrop, look.background.kind === 'transparent');
    }

    // The blocks back to the module, which the next save uses again.
    release() {
        for (const block of [this.buffer, this.rgbaBlock, this.recordBlock, this.yuvBlock]) {
            if (block) {
                this.exports.LumoraRelease(block);
            }
        }
    }

    // Fresh views: the module's memory may have grown.
    pixels() {
        return new Uint32Array(this.exports.memory.buffer, this.buffer, this.height * this.pitch);
    }

    record() {
        return new Uint8Array(this.exports.memory.buffer, this.recordBlock, SampleRecordBytes);
    }

    // Clear, keep or fade, with EmptyPixel under a backdrop.
    applyTrail() {
        applyTrail(this.pixels(), this.trail, this.empty);
    }

    draw(timestamp, duration) {
        const { width, height, pitch } = this;
        this.applyTrail();
        this.plugin.DrawFrame(this.buffer, width, height, pitch, this.recordBlock);
        if (this.composer) {
            return new VideoFrame(this.composer.compose(this.pixels(), pitch), {
                timestamp,
                duration,
            });
        }
        if (this.yuv) {
            this.converter.ConvertToI420(this.buffer, width, height, pitch, this.yuvBlock);
            const planes = new Uint8Array(
                this.exports.memory.buffer,
                this.yuvBlock,
                (width * height * 3) / 2,
            );
            return new VideoFrame(planes, {
                format: 'I420',
                codedWidth: width,
                codedHeight: height,
                timestamp,
                duration,
                colorSpace: Bt601,
            });
        }
        this.converter.ConvertToRgba(this.buffer, width, height, pitch, this.rgbaBlock);
        const bytes = new Uint8Array(
            this.exports.memory.buffer,
            this.rgbaBlock,
            width * height * 4,
        );
        return new VideoFrame(bytes, {
            format: 'RGBA',
            codedWidth: width,
            codedHeight: height,
            timestamp,
            duration,
        });
    }

    // The frame's RGBA bytes, for the tests: what was converted into the frame handed over.
    rgba() {
        if (this.composer) {
            const { context } = this.composer;
            return new Uint8Array(context.getImageData(0, 0, this.width, this.height).data.buffer);
        }
        if (this.yuv) {
            const { width, height, pitch } = this;
            this.converter.ConvertToRgba(this.buffer, width, height, pitch, this.rgbaBlock);
        }
        return new Uint8Array(
            this.exports.memory.buffer,
            this.rgbaBlock,
            this.width * this.height * 4,
        ).slice();
    }
}
