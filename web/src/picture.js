// picture.js: the buffer the page lends DrawFrame and its way onto the canvas. The plug-in may
// write one column either side of 1..Width, so each row has Width + 2 pixels and the picture is
// columns 0..Width-1. The buffer's 0x00RRGGBB words become RGBA through an ImageData.
import { Allocate } from './plugin-host.js';

export const Trails = ['clear', 'keep', 'fade'];

export class Picture {
    constructor(exports, plugin, canvas) {
        this.exports = exports;
        this.plugin = plugin;
        this.context = canvas.getContext('2d', { alpha: false });
        this.width = 0;
        this.height = 0;
        this.pitch = 0;
        this.buffer = 0;
        this.trail = 'clear';
    }

    // A new buffer (black) when the size changes; the canvas takes the same size.
    Resize(width, height) {
        if (width === this.width && height === this.height) {
            return;
        }
        const pitch = width + 2;
        const buffer = Allocate(this.exports, height * pitch * 4);
        this.exports.LumoraRelease(this.buffer);
        Object.assign(this, { width, height, pitch, buffer });
        this.Pixels().fill(0);
        this.context.canvas.width = width;
        this.context.canvas.height = height;
        this.image = this.context.createImageData(width, height);
        this.rgba = new Uint32Array(this.image.data.buffer);
    }

    // A fresh view of the buffer: the module's memory may have grown since the last one.
    Pixels() {
        return new Uint32Array(this.exports.memory.buffer, this.buffer, this.height * this.pitch);
    }

    // Before each frame: clear, keep, or fade the last frame to 1/2 + 1/4 of each channel.
    ApplyTrail() {
        if (this.trail === 'clear') {
            this.Pixels().fill(0);
        } else if (this.trail === 'fade') {
            const pixels = this.Pixels();
            for (let i = 0; i < pixels.length; ++i) {
                const p = pixels[i];
                pixels[i] = ((p >>> 1) & 0x007f7f7f) + ((p >>> 2) & 0x003f3f3f);
            }
        }
    }

    Draw(record) {
        return this.plugin.DrawFrame(this.buffer, this.width, this.height, this.pitch, record);
    }

    // 0x00RRGGBB (bytes B, G, R, 0) to RGBA bytes (the word 0xFFBBGGRR), row by row, then onto
    // the canvas.
    Upload() {
        const pixels = this.Pixels();
        const { rgba, width, height, pitch } = this;
        for (let row = 0, to = 0; row < height; ++row) {
            for (let from = row * pitch, end = from + width; from < end; ++from, ++to) {
                const p = pixels[from];
                rgba[to] = 0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff);
            }
        }
        this.context.putImageData(this.image, 0, 0);
    }
}
