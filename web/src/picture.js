// picture.js: the buffer the page lends DrawFrame and its way onto the canvas. The plug-in may
// write one column either side of 1..Width, so each row has Width + 2 pixels and the picture is
// columns 0..Width-1. The buffer's 0x00RRGGBB words become RGBA through an ImageData, converted
// by rgba.wasm, a small module of the page's own that shares the plug-in module's memory.
import { allocate } from './plugin-host.js';

// The converter, instantiated over the plug-in module's memory.
export async function loadConverter(exports, bytes) {
    try {
        const { instance } = await WebAssembly.instantiate(bytes, {
            env: { memory: exports.memory },
        });
        return instance.exports;
    } catch (error) {
        throw new Error(
            `This browser cannot run the page's picture converter (it needs WebAssembly SIMD): ${error.message}`,
            {
                cause: error,
            },
        );
    }
}

export const Trails = ['clear', 'keep', 'fade'];

// Before each frame: clear, keep, or fade the last frame to 1/2 + 1/4 of each channel, as the
// host's ApplyTrail. empty is what a pixel holds where nothing is drawn: black, or EmptyPixel
// under a backdrop, where fade also makes a mark clearer until it is empty again.
export function applyTrail(pixels, trail, empty = 0) {
    if (trail === 'clear') {
        pixels.fill(empty);
    } else if (trail === 'fade') {
        if (empty === 0) {
            for (let i = 0; i < pixels.length; ++i) {
                const p = pixels[i];
                pixels[i] = ((p >>> 1) & 0x007f7f7f) + ((p >>> 2) & 0x003f3f3f);
            }
        } else {
            for (let i = 0; i < pixels.length; ++i) {
                const q = (pixels[i] ^ empty) >>> 0;
                pixels[i] = ((((q >>> 1) & 0x7f7f7f7f) + ((q >>> 2) & 0x3f3f3f3f)) ^ empty) >>> 0;
            }
        }
    }
}

export class Picture {
    constructor(exports, plugin, converter, canvas) {
        this.exports = exports;
        this.plugin = plugin;
        this.converter = converter;
        this.context = canvas.getContext('2d', { alpha: false });
        this.width = 0;
        this.height = 0;
        this.pitch = 0;
        this.buffer = 0;
        this.rgba = 0;
        this.trail = 'clear';
    }

    // A new buffer (black) when the size changes; the canvas takes the same size.
    resize(width, height) {
        if (width === this.width && height === this.height) {
            return;
        }
        this.exports.LumoraRelease(this.buffer);
        this.exports.LumoraRelease(this.rgba);
        this.buffer = this.rgba = 0;
        const pitch = width + 2;
        const buffer = allocate(this.exports, height * pitch * 4);
        const rgba = allocate(this.exports, height * width * 4);
        Object.assign(this, { width, height, pitch, buffer, rgba });
        this.pixels().fill(0);
        this.context.canvas.width = width;
        this.context.canvas.height = height;
        this.image = null;
    }

    // The ImageData over the RGBA block, made again when the memory has grown.
    imageData() {
        const memory = this.exports.memory.buffer;
        if (!this.image || this.image.data.buffer !== memory) {
            const bytes = new Uint8ClampedArray(memory, this.rgba, this.width * this.height * 4);
            this.image = new ImageData(bytes, this.width, this.height);
        }
        return this.image;
    }

    // A fresh view of the buffer: the module's memory may have grown since the last one.
    pixels() {
        return new Uint32Array(this.exports.memory.buffer, this.buffer, this.height * this.pitch);
    }

    // Before each frame, as the trail says.
    applyTrail() {
        applyTrail(this.pixels(), this.trail);
    }

    draw(record) {
        return this.plugin.DrawFrame(this.buffer, this.width, this.height, this.pitch, record);
    }

    // The picture's columns as RGBA, then onto the canvas.
    upload() {
        this.converter.ConvertToRgba(this.buffer, this.width, this.height, this.pitch, this.rgba);
        this.context.putImageData(this.imageData(), 0, 0);
    }
}
