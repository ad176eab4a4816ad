// player.js: the show drawn live on requestAnimationFrame from the sound's samples, and the
// desktop player's keys and toolbar actions.
import { Allocate, SampleRecordBytes } from './plugin-host.js';
import { ClearMessage, ShowMessage } from './message.js';
import { Picture, Trails } from './picture.js';
import { Sound } from './sound.js';
import { HideWhenStill } from './toolbar.js';

const Keys = {
    t: 'Toggle',
    Tab: 'Toggle',
    r: 'Reset',
    1: 'TrailClear',
    2: 'TrailKeep',
    3: 'TrailFade',
    f: 'Fullscreen',
    ' ': 'Pause',
    p: 'Pause',
    s: 'Save',
    i: 'Overlay',
    h: 'Help',
    '?': 'Help',
};

const $ = (id) => document.getElementById(id);

export class Player {
    constructor(exports, plugin, converter, params) {
        this.exports = exports;
        this.plugin = plugin;
        this.picture = new Picture(exports, plugin, converter, $('picture'));
        this.record = Allocate(exports, SampleRecordBytes);
        new Uint8Array(exports.memory.buffer, this.record, SampleRecordBytes).fill(128);
        this.sound = new Sound();
        this.fixedSize = ParseSize(params.get('size'));
        this.programme = 'cycling';
        this.source = 'silence';
        this.frames = 0;
        this.paused = false;
        this.screenshots = 0;
        this.fps = new FrameRate();
    }

    Start() {
        $('name').textContent = this.plugin.DisplayName;
        document.title = this.plugin.DisplayName;
        this.plugin.ResetShow();
        this.Wire();
        requestAnimationFrame((now) => this.Frame(now));
    }

    Frame(now) {
        this.Fit();
        if (!this.paused) {
            this.sound.Fill(this.exports.memory, this.record);
            this.picture.ApplyTrail();
            this.picture.Draw(this.record);
            this.picture.Upload();
            ++this.frames;
            this.fps.Tick(now);
        }
        this.ShowOverlay();
        requestAnimationFrame((next) => this.Frame(next));
    }

    // The window's size in device pixels, or the fixed size enlarged by the largest whole step.
    Fit() {
        const ratio = window.devicePixelRatio || 1;
        const room = [Math.max(1, Math.round(innerWidth * ratio)), Math.max(1, Math.round(innerHeight * ratio))];
        const [width, height] = this.fixedSize || room;
        const step = this.fixedSize ? Math.max(1, Math.floor(Math.min(room[0] / width, room[1] / height))) : 1;
        this.picture.Resize(width, height);
        const canvas = $('picture');
        canvas.style.width = `${(width * step) / ratio}px`;
        canvas.style.height = `${(height * step) / ratio}px`;
    }

    Wire() {
        document.addEventListener('keydown', (event) => {
            const action = Keys[event.key.length === 1 ? event.key.toLowerCase() : event.key] ?? Keys[event.key];
            if (!action || event.ctrlKey || event.metaKey || event.altKey) {
                return;
            }
            event.preventDefault();
            this[action]();
        });
        for (const button of document.querySelectorAll('[data-action]')) {
            button.addEventListener('click', () => this[button.dataset.action]());
        }
        $('picture').addEventListener('dblclick', () => this.Fullscreen());
        $('file').addEventListener('change', (event) => {
            const [file] = event.target.files;
            event.target.value = '';
            if (file) {
                this.Play(file);
            }
        });
        document.addEventListener('dragover', (event) => event.preventDefault());
        document.addEventListener('drop', (event) => {
            event.preventDefault();
            const [file] = event.dataTransfer.files;
            if (file) {
                this.Play(file);
            }
        });
        $('listen').addEventListener('click', () => this.Listen($('listen-kind').value));
        HideWhenStill($('toolbar'));
    }

    async Play(file) {
        await this.Use(() => this.sound.PlayFile(file));
    }

    async Listen(kind) {
        await this.Use(() => this.sound.Listen(kind));
    }

    async Use(start) {
        try {
            this.source = await start();
            this.paused = false;
            ClearMessage();
        } catch (error) {
            ShowMessage(error.message);
        }
        document.body.dataset.source = this.source;
    }

    Toggle() {
        this.plugin.ToggleMode();
        this.programme = this.programme === 'cycling' ? 'palette' : 'cycling';
    }

    Reset() {
        this.plugin.ResetShow();
        this.programme = 'cycling';
    }

    TrailClear() {
        this.picture.trail = Trails[0];
    }

    TrailKeep() {
        this.picture.trail = Trails[1];
    }

    TrailFade() {
        this.picture.trail = Trails[2];
    }

    Fullscreen() {
        if (document.fullscreenElement) {
            document.exitFullscreen();
        } else {
            document.documentElement.requestFullscreen().catch(() => ShowMessage('This browser refused fullscreen here.'));
        }
    }

    Pause() {
        this.paused = !this.paused;
        this.sound.SetPaused(this.paused);
    }

    // The picture as drawn, as lumora-NNNN.png.
    Save() {
        const name = `lumora-${String(++this.screenshots).padStart(4, '0')}.png`;
        $('picture').toBlob((blob) => {
            const link = document.createElement('a');
            link.href = URL.createObjectURL(blob);
            link.download = name;
            link.click();
            setTimeout(() => URL.revokeObjectURL(link.href), 10000);
        }, 'image/png');
    }

    Overlay() {
        $('overlay').hidden = !$('overlay').hidden;
    }

    Help() {
        $('help').hidden = !$('help').hidden;
    }

    ShowOverlay() {
        const overlay = $('overlay');
        document.body.dataset.programme = this.programme;
        document.body.dataset.frames = this.frames;
        if (overlay.hidden) {
            return;
        }
        const { width, height, trail } = this.picture;
        overlay.textContent =
            `${this.programme} | frame ${this.frames} | ${this.fps.value.toFixed(1)} fps | ` +
            `trail ${trail} | ${width}x${height} | ${this.source}${this.paused ? ' | paused' : ''}`;
    }
}

// Frames a second over the last second.
class FrameRate {
    constructor() {
        this.times = [];
        this.value = 0;
    }

    Tick(now) {
        this.times.push(now);
        while (this.times.length > 1 && now - this.times[0] > 1000) {
            this.times.shift();
        }
        const span = now - this.times[0];
        this.value = span > 0 ? ((this.times.length - 1) * 1000) / span : 0;
    }
}

// ?size=WxH: a fixed picture; anything else is ignored with a message.
function ParseSize(text) {
    if (text === null) {
        return null;
    }
    const match = /^(\d{1,4})x(\d{1,4})$/.exec(text);
    const size = match && [Number(match[1]), Number(match[2])];
    if (!size || size[0] < 1 || size[1] < 5) {
        ShowMessage(`Ignoring size "${text}": give WIDTHxHEIGHT, for example 320x240.`);
        return null;
    }
    return size;
}
