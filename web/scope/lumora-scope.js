// lumora-scope.js: <lumora-scope>, Lumora for any page, as one ES module that brings the module
// and its picture converter within itself (make web bundles it into build/web/lumora-scope.js;
// make web-package packs it for npm). It draws, on a canvas of its own, the sound of an <audio>
// or <video> element (named by for="ID", or placed inside it) or of a MediaStream (its `source`
// property), which still plays as before. Attributes: trail (clear, keep, fade), samples (offset,
// signed), programme (cycling, palette), width and height (the picture's pixels, 320x240).
//
//     <script type="module" src="lumora-scope.js"></script>
//     <audio id="song" src="song.mp3" controls></audio>
//     <lumora-scope for="song" trail="fade"></lumora-scope>
import pluginBytes from 'lumora-module-bytes';
import converterBytes from 'lumora-converter-bytes';

import {
    allocate,
    ChannelBytes,
    instantiatePlugin,
    readDescriptor,
    SampleRecordBytes,
    SamplesOffset,
} from '../src/plugin-host.js';
import { loadConverter, Picture, Trails } from '../src/picture.js';
import { traceGraph } from '../src/sound.js';

const Defaults = { width: 320, height: 240 };

// A media element's sound can be taken into Web Audio only once: every scope of one element
// shares its node.
const ElementSources = new WeakMap();
let SharedContext = null;

function audioContext() {
    SharedContext ??= new AudioContext();
    return SharedContext;
}

function mediaSource(context, element) {
    let node = ElementSources.get(element);
    if (!node) {
        node = context.createMediaElementSource(element);
        node.connect(context.destination); // still heard
        ElementSources.set(element, node);
    }
    return node;
}

const size = (text, fallback) => {
    const value = Number.parseInt(text ?? '', 10);
    return Number.isInteger(value) && value >= 1 && value <= 8192 ? value : fallback;
};

export class LumoraScope extends HTMLElement {
    static observedAttributes = ['for', 'trail', 'samples', 'programme', 'width', 'height'];

    constructor() {
        super();
        this.attachShadow({ mode: 'open' }).innerHTML =
            '<style>:host { display: inline-block; background: #000; } ' +
            'canvas { display: block; width: 100%; height: 100%; image-rendering: pixelated; }' +
            '</style><canvas part="picture"></canvas><slot></slot>';
        this.canvas = this.shadowRoot.querySelector('canvas');
        this.stream = null;
        this.node = null;
        this.ready = null;
        this.programme = 'cycling';
        this.frame = 0;
        this.draws = 0; // frames drawn so far
    }

    // A MediaStream whose sound is drawn in place of an element's.
    get source() {
        return this.stream;
    }

    set source(stream) {
        this.stream = stream;
        this.connect();
    }

    connectedCallback() {
        this.ready ??= this.load();
        this.ready.then(() => {
            this.connect();
            this.frame = requestAnimationFrame(() => this.draw());
        });
        // The sound starts at the page's first gesture, as browsers allow.
        const resume = () => SharedContext?.resume();
        this.resume = resume;
        for (const name of ['pointerdown', 'keydown', 'play']) {
            document.addEventListener(name, resume, { capture: true });
        }
    }

    disconnectedCallback() {
        cancelAnimationFrame(this.frame);
        for (const name of ['pointerdown', 'keydown', 'play']) {
            document.removeEventListener(name, this.resume, { capture: true });
        }
        this.node?.disconnect(this.input);
        this.node = null;
    }

    attributeChangedCallback(name) {
        if (!this.picture) {
            return;
        }
        if (name === 'for') {
            this.connect();
        } else if (name === 'trail') {
            this.picture.trail = this.trail();
        } else if (name === 'programme') {
            this.setProgramme();
        }
    }

    trail() {
        const trail = this.getAttribute('trail');
        return Trails.includes(trail) ? trail : 'clear';
    }

    setProgramme() {
        const wanted = this.getAttribute('programme') === 'palette' ? 'palette' : 'cycling';
        if (wanted !== this.programme) {
            this.plugin.ToggleMode();
            this.programme = wanted;
        }
    }

    // A module of its own (the show keeps its state in it), its converter and the analysers.
    async load() {
        this.exports = await instantiatePlugin(pluginBytes);
        this.converter = await loadConverter(this.exports, converterBytes);
        this.plugin = readDescriptor(this.exports, this.exports.QueryModule());
        this.plugin.ResetShow();
        this.picture = new Picture(this.exports, this.plugin, this.converter, this.canvas);
        this.picture.trail = this.trail();
        this.record = allocate(this.exports, SampleRecordBytes);
        const context = audioContext();
        ({ input: this.input, analysers: this.analysers } = traceGraph(context));
        this.setProgramme();
    }

    // The element (or stream) whose sound is drawn, into the analysers.
    connect() {
        if (!this.input) {
            return;
        }
        this.node?.disconnect(this.input);
        this.node = null;
        const context = audioContext();
        if (this.stream) {
            this.node = new MediaStreamAudioSourceNode(context, { mediaStream: this.stream });
        } else {
            const id = this.getAttribute('for');
            const element = id ? document.getElementById(id) : this.querySelector('audio, video');
            if (element instanceof HTMLMediaElement) {
                this.node = mediaSource(context, element);
            }
        }
        this.node?.connect(this.input);
    }

    // The samples the next frame is drawn from: a copy of its record, as the module reads it.
    sampleRecord() {
        return new Uint8Array(this.exports.memory.buffer, this.record, SampleRecordBytes).slice();
    }

    draw() {
        const width = size(this.getAttribute('width'), Defaults.width);
        const height = size(this.getAttribute('height'), Defaults.height);
        this.picture.resize(width, height);
        const memory = this.exports.memory.buffer;
        const upper = new Uint8Array(memory, this.record + SamplesOffset, ChannelBytes);
        const lower = new Uint8Array(
            memory,
            this.record + SamplesOffset + ChannelBytes,
            ChannelBytes,
        );
        this.analysers[0].getByteTimeDomainData(upper);
        this.analysers[1].getByteTimeDomainData(lower);
        if (this.getAttribute('samples') === 'signed') {
            for (const channel of [upper, lower]) {
                for (let i = 0; i < channel.length; ++i) {
                    channel[i] ^= 0x80; // the same level as a two's complement byte
                }
            }
        }
        this.draws += 1;
        this.picture.applyTrail();
        this.picture.draw(this.record);
        this.picture.upload();
        this.frame = requestAnimationFrame(() => this.draw());
    }
}

if (!customElements.get('lumora-scope')) {
    customElements.define('lumora-scope', LumoraScope);
}
