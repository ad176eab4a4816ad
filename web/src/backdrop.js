// backdrop.js: what a saved video lays under the module's marks, as `lumora render` does: a
// colour, an image or the song's cover art (scaled to fill the frame and cropped), or nothing
// (transparent), with the title and the artist in the bottom-left corner drawn by the canvas,
// white with a soft shadow. The marks keep every pixel the module drew, black included: the
// buffer holds EmptyPixel where nothing is drawn, and only those pixels show the backdrop.
import { AutoText } from './look.js';

// A pixel the module never writes (its top byte is never set).
export const EmptyPixel = 0xff000000;

// The corner text's proportions, as the host's (host/src/compose/corner_text.cpp).
const Margin = 0.04;
const TextSize = 0.05;
const ArtistSize = 0.75;
const ShadowOffset = 0.06;
const ShadowAlpha = 0.6;

// The song's cover art: the front cover among its pictures, else the first; null without any.
export async function coverArt(tags) {
    const images = tags.images || [];
    const image = images.find((picture) => picture.kind === 'coverFront') || images[0];
    if (!image) {
        return null;
    }
    return createImageBitmap(new Blob([image.data], { type: image.mimeType }));
}

// The text to draw for title or artist: as given, or the song's tag for `auto`.
export function cornerText(look, tags) {
    const pick = (given, tagged) => (given === AutoText ? tagged || '' : given);
    return {
        title: pick(look.title, tags.title),
        artist: pick(look.artist, tags.artist || tags.albumArtist),
    };
}

// The backdrop, drawn once: picture is an ImageBitmap (image or cover) or null.
export function drawBackdrop(width, height, look, picture, text) {
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d');
    const { kind, colour } = look.background;
    if (kind === 'colour') {
        context.fillStyle = colour;
        context.fillRect(0, 0, width, height);
    } else if (picture) {
        const scale = Math.max(width / picture.width, height / picture.height);
        const [w, h] = [picture.width * scale, picture.height * scale];
        context.drawImage(picture, (width - w) / 2, (height - h) / 2, w, h);
    } else if (kind !== 'transparent') {
        context.fillStyle = '#000';
        context.fillRect(0, 0, width, height);
    }
    const size = TextSize * height;
    const lines = [
        [text.title, size],
        [text.artist, size * ArtistSize],
    ].filter(([line]) => line);
    const margin = Math.round(Margin * height);
    let y = height - margin - lines.reduce((sum, [, pixels]) => sum + pixels * 1.2, 0);
    for (const [line, pixels] of lines) {
        context.font = `${Math.round(pixels)}px "DejaVu Sans", sans-serif`;
        context.textBaseline = 'top';
        const shadow = Math.max(1, Math.round(pixels * ShadowOffset));
        context.fillStyle = `rgba(0, 0, 0, ${ShadowAlpha})`;
        context.fillText(line, margin + shadow, y + shadow, width - 2 * margin);
        context.fillStyle = '#fff';
        context.fillText(line, margin, y, width - 2 * margin);
        y += pixels * 1.2;
    }
    return canvas;
}

// Frames laid over the backdrop: the marks (the buffer's rows, pitch apart) become RGBA, clear
// where empty and partly clear where a fading mark lets the backdrop through.
export class Composer {
    constructor(width, height, backdrop, alpha) {
        this.width = width;
        this.height = height;
        this.backdrop = backdrop;
        this.marks = new OffscreenCanvas(width, height);
        this.marksContext = this.marks.getContext('2d');
        this.image = new ImageData(width, height);
        this.words = new Uint32Array(this.image.data.buffer);
        this.canvas = new OffscreenCanvas(width, height);
        this.context = this.canvas.getContext('2d', { alpha });
    }

    // The frame as a canvas, from the buffer's pixels.
    compose(pixels, pitch) {
        const { width, height, words } = this;
        for (let row = 0, at = 0; row < height; ++row) {
            const from = row * pitch;
            for (let x = 0; x < width; ++x, ++at) {
                const p = pixels[from + x];
                if (p === EmptyPixel) {
                    words[at] = 0;
                    continue;
                }
                const alpha = 255 - (p >>> 24);
                const unmultiply = (c) => (alpha === 255 ? c : Math.min(255, (c * 255) / alpha));
                words[at] =
                    ((alpha << 24) |
                        (unmultiply(p & 0xff) << 16) |
                        (unmultiply((p >>> 8) & 0xff) << 8) |
                        unmultiply((p >>> 16) & 0xff)) >>>
                    0;
            }
        }
        this.marksContext.putImageData(this.image, 0, 0);
        this.context.clearRect(0, 0, width, height);
        this.context.drawImage(this.backdrop, 0, 0);
        this.context.drawImage(this.marks, 0, 0);
        return this.canvas;
    }
}
