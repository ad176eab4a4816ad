// player.js: the show drawn live on requestAnimationFrame from the sound's samples, and the
// desktop player's keys and toolbar actions.
import { allocate, SampleRecordBytes, SamplesOffset } from './plugin-host.js';
import { clearMessage, showMessage } from './message.js';
import { Picture, Trails } from './picture.js';
import { Silence, Sound } from './sound.js';
import { hideWhenStill } from './toolbar.js';
import { parseSize } from './look.js';
import { LookPanel } from './look-panel.js';

// The toolbar's controls (by id) in the toolbar's order, and the keys, each with what it does:
// the one table that the buttons, the keys, their titles and the help's table of keys come from.
const Controls = [
    { button: 'open-button', keys: [], act: (player) => player.chooseFile() },
    { button: 'listen', keys: [], act: (player) => player.listen($('listen-kind').value) },
    { button: 'demo-button', keys: [], act: (player) => player.playDemo() },
    {
        button: 'toggle-button',
        keys: ['t'],
        what: 'switch between the cycling and the palette programme',
        act: (player) => player.toggle(),
    },
    { button: 'reset-button', keys: ['r'], what: 'start the show over', act: (p) => p.reset() },
    {
        button: 'clear-button',
        keys: ['1'],
        what: 'trail: clear',
        act: (player) => player.setTrail(Trails[0]),
    },
    {
        button: 'keep-button',
        keys: ['2'],
        what: 'trail: keep',
        act: (player) => player.setTrail(Trails[1]),
    },
    {
        button: 'fade-button',
        keys: ['3'],
        what: 'trail: fade',
        act: (player) => player.setTrail(Trails[2]),
    },
    {
        button: 'fullscreen-button',
        keys: ['f'],
        what: 'fullscreen (or double-click the picture)',
        act: (player) => player.fullscreen(),
    },
    { button: 'pause-button', keys: [' ', 'p'], what: 'pause', act: (p) => p.pause() },
    {
        button: 'save-button',
        keys: ['s'],
        what: 'save the picture as a PNG',
        act: (player) => player.save(),
    },
    { button: 'look-button', keys: [], act: (player) => player.toggleLook() },
    { button: 'save-video-button', keys: [], act: (player) => player.saveVideo() },
    { button: 'info-button', keys: ['i'], what: 'a line of information', act: (p) => p.showInfo() },
    { button: 'help-button', keys: ['h', '?'], what: 'these keys', act: (p) => p.showHelp() },
];

// Each key's action.
const Keys = new Map(Controls.flatMap((control) => control.keys.map((key) => [key, control.act])));

// A key as the help and the buttons' titles name it.
const keyName = (key) => (key === ' ' ? 'Space' : key.toUpperCase());

// The show's keys act only where nothing else takes keys: on the page itself or the picture.
// A key typed into a field, or Space and Enter on a focused button, are the browser's.
const isOnThePage = (target) =>
    target === document.body || target === document.documentElement || target === $('picture');

const $ = (id) => document.getElementById(id);

export class Player {
    // loadModule: another instance of the module, for saving videos; onSavedFrame: the tests'
    // hook on each saved frame (tap.js).
    constructor(exports, plugin, converter, params, loadModule, onSavedFrame) {
        this.exports = exports;
        this.plugin = plugin;
        this.picture = new Picture(exports, plugin, converter, $('picture'));
        this.record = allocate(exports, SampleRecordBytes);
        new Uint8Array(exports.memory.buffer, this.record, SampleRecordBytes).fill(128);
        this.sound = new Sound();
        this.fixedSize = fixedSize(params.get('size'));
        this.look = new LookPanel(params);
        // Save video and its media library (about 800 KB) load when it is first pressed.
        this.saver = null;
        this.loadModule = loadModule;
        this.onSavedFrame = onSavedFrame;
        this.file = null; // the song last opened, which Save video draws
        this.programme = 'cycling';
        this.source = 'silence';
        this.frames = 0;
        this.paused = false;
        this.screenshots = 0;
        this.fps = new FrameRate();
    }

    start() {
        $('name').textContent = this.plugin.DisplayName;
        document.title = this.plugin.DisplayName;
        this.plugin.ResetShow();
        this.wire();
        requestAnimationFrame((now) => this.frame(now));
    }

    frame(now) {
        this.fit();
        if (!this.paused) {
            this.sound.fill(this.exports.memory, this.record);
            this.hideHintOnSound();
            this.picture.applyTrail();
            this.picture.draw(this.record);
            this.picture.upload();
            ++this.frames;
            this.fps.tick(now);
        }
        this.showOverlay();
        requestAnimationFrame((next) => this.frame(next));
    }

    // The first screen's hint stays until the first sound reaches the picture.
    hideHintOnSound() {
        const hint = $('hint');
        if (hint.hidden) {
            return;
        }
        const samples = new Uint8Array(this.exports.memory.buffer, this.record, SampleRecordBytes);
        if (samples.subarray(SamplesOffset).some((sample) => sample !== Silence)) {
            hint.hidden = true;
        }
    }

    // The window's size in device pixels, or the fixed size enlarged by the largest whole step.
    fit() {
        const ratio = window.devicePixelRatio || 1;
        const room = [
            Math.max(1, Math.round(innerWidth * ratio)),
            Math.max(1, Math.round(innerHeight * ratio)),
        ];
        const [width, height] = this.fixedSize || room;
        const step = this.fixedSize
            ? Math.max(1, Math.floor(Math.min(room[0] / width, room[1] / height)))
            : 1;
        this.picture.resize(width, height);
        const canvas = $('picture');
        canvas.style.width = `${(width * step) / ratio}px`;
        canvas.style.height = `${(height * step) / ratio}px`;
    }

    wire() {
        document.addEventListener('keydown', (event) => {
            if (!isOnThePage(event.target)) {
                // Escape leaves a field or a button for the picture, where the keys act.
                if (event.key === 'Escape') {
                    event.target.blur?.();
                }
                return;
            }
            const act =
                Keys.get(event.key.length === 1 ? event.key.toLowerCase() : event.key) ??
                Keys.get(event.key);
            if (!act || event.ctrlKey || event.metaKey || event.altKey) {
                return;
            }
            event.preventDefault();
            act(this);
        });
        const keys = $('keys');
        for (const { button, keys: names, what, act } of Controls) {
            const control = $(button);
            control.addEventListener('click', (event) => {
                // A click of the pointer gives the keys back to the page; a button pressed
                // from the keyboard (detail 0) keeps the focus for the next Tab.
                if (event.detail > 0) {
                    control.blur();
                }
                act(this);
            });
            if (names.length > 0) {
                const named = names.map(keyName).join(' or ');
                control.title = named;
                keys.insertRow().append(cell(named), cell(what));
            }
        }
        $('picture').addEventListener('dblclick', () => this.fullscreen());
        $('file').addEventListener('change', (event) => {
            const [file] = event.target.files;
            event.target.value = '';
            if (file) {
                this.play(file);
            }
        });
        document.addEventListener('dragover', (event) => event.preventDefault());
        document.addEventListener('drop', (event) => {
            event.preventDefault();
            const [file] = event.dataTransfer.files;
            if (file) {
                this.play(file);
            }
        });
        hideWhenStill($('toolbar'));
    }

    // Open...: the browser's file chooser, whose choice arrives as the file input's change.
    chooseFile() {
        $('file').click();
    }

    async play(file) {
        this.file = file;
        await this.use(() => this.sound.playFile(file));
    }

    async listen(kind) {
        await this.use(() => this.sound.listen(kind));
    }

    // The built-in demo signal, as `lumora play` plays it without a song.
    async playDemo() {
        await this.use(() => this.sound.playDemo());
    }

    async use(start) {
        try {
            this.source = await start();
            this.paused = false;
            clearMessage();
        } catch (error) {
            showMessage(error.message);
        }
        document.body.dataset.source = this.source;
    }

    toggle() {
        this.plugin.ToggleMode();
        this.programme = this.programme === 'cycling' ? 'palette' : 'cycling';
    }

    reset() {
        this.plugin.ResetShow();
        this.programme = 'cycling';
    }

    setTrail(trail) {
        this.picture.trail = trail;
    }

    fullscreen() {
        if (document.fullscreenElement) {
            document.exitFullscreen();
        } else {
            document.documentElement
                .requestFullscreen()
                .catch(() => showMessage('This browser refused fullscreen here.'));
        }
    }

    pause() {
        this.paused = !this.paused;
        this.sound.setPaused(this.paused);
    }

    // The picture as drawn, as lumora-NNNN.png.
    save() {
        const name = `lumora-${String(++this.screenshots).padStart(4, '0')}.png`;
        $('picture').toBlob((blob) => {
            const link = document.createElement('a');
            link.href = URL.createObjectURL(blob);
            link.download = name;
            link.click();
            setTimeout(() => URL.revokeObjectURL(link.href), 10000);
        }, 'image/png');
    }

    toggleLook() {
        this.look.toggle();
        $('look-button').setAttribute('aria-expanded', String(!$('look-panel').hidden));
    }

    // The opened song as a video file, as the Video panel says it should look.
    async saveVideo() {
        const { look, problems, image } = this.look.read();
        if (problems.length > 0) {
            showMessage(`Cannot save: ${problems.join('; ')}.`);
            return;
        }
        if (!this.saver) {
            const { VideoSaver } = await import('./save-video.js');
            const files = {
                plugin: new URL('lumora.wasm', document.baseURI).href,
                converter: new URL('rgba.wasm', document.baseURI).href,
            };
            this.saver ??= new VideoSaver(this.loadModule, this.onSavedFrame, files);
        }
        await this.saver.save(this.file, look, image);
    }

    showInfo() {
        $('overlay').hidden = !$('overlay').hidden;
    }

    showHelp() {
        $('help').hidden = !$('help').hidden;
    }

    showOverlay() {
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

function cell(text) {
    const td = document.createElement('td');
    td.textContent = text;
    return td;
}

// Frames a second over the last second.
class FrameRate {
    constructor() {
        this.times = [];
        this.value = 0;
    }

    tick(now) {
        this.times.push(now);
        while (this.times.length > 1 && now - this.times[0] > 1000) {
            this.times.shift();
        }
        const span = now - this.times[0];
        this.value = span > 0 ? ((this.times.length - 1) * 1000) / span : 0;
    }
}

// ?size=WxH or a named size: a fixed picture; anything else is ignored with a message.
function fixedSize(text) {
    if (text === null) {
        return null;
    }
    const size = parseSize(text);
    if (!size) {
        showMessage(`Ignoring size "${text}": give WIDTHxHEIGHT, for example 320x240, or 720p.`);
    }
    return size;
}
