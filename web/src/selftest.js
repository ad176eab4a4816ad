// selftest.js: ?selftest plays the scenario through the page's own host code and compares its
// digest lines with the native module's, which the build embeds (native-digests.js). With
// &speed it then times DrawFrame and the ImageData upload per frame at the window's size.
import {
    readDescriptor,
    SampleRecordBytes,
    allocate,
    SamplesOffset,
    ChannelBytes,
} from './plugin-host.js';
import { showMessage } from './message.js';
import { playScenario } from './scenario.js';
import { Picture } from './picture.js';

const $ = (id) => document.getElementById(id);

export async function runSelfTest(exports, loadModule, params) {
    const { NativeDigests } = await import('./native-digests.js');
    const { lines, failures } = playScenario(exports);
    const text = lines.join('\n') + '\n';
    const output = $('selftest');
    output.textContent = text;
    output.hidden = false;
    const passed = failures === 0 && text === NativeDigests;
    if (!passed) {
        showMessage(`Self-test failed: ${firstDifference(text, NativeDigests)}`);
    }
    document.title = passed ? 'selftest passed' : 'selftest failed';
    if (params.has('speed')) {
        const { exports: fresh, converter } = await loadModule();
        await measureSpeed(fresh, converter, Number(params.get('speed')) || 600);
    }
}

function firstDifference(actual, expected) {
    const a = actual.split('\n');
    const e = expected.split('\n');
    for (let i = 0; i < Math.max(a.length, e.length); ++i) {
        if (a[i] !== e[i]) {
            return `line ${i + 1} is "${a[i] ?? ''}", the native module's is "${e[i] ?? ''}".`;
        }
    }
    return 'the module reported faults.';
}

// Frames of the cycling programme at the window's size in device pixels, the buffer cleared
// before each; the time of DrawFrame and of the upload (RGBA conversion and putImageData), and
// apart from them the time of the clearing.
async function measureSpeed(exports, converter, frames) {
    const plugin = readDescriptor(exports, exports.QueryModule());
    const canvas = $('picture');
    const picture = new Picture(exports, plugin, converter, canvas);
    const ratio = window.devicePixelRatio || 1;
    picture.resize(Math.round(innerWidth * ratio), Math.round(innerHeight * ratio));
    canvas.style.width = `${innerWidth}px`;
    canvas.style.height = `${innerHeight}px`;
    const record = allocate(exports, SampleRecordBytes);
    plugin.ResetShow();
    const clear = [];
    const draw = [];
    const upload = [];
    const both = [];
    for (let frame = 0; frame < frames; ++frame) {
        fillWaves(exports.memory, record, frame);
        const clearing = performance.now();
        picture.applyTrail();
        const start = performance.now();
        clear.push(start - clearing);
        picture.draw(record);
        const drawn = performance.now();
        picture.upload();
        const end = performance.now();
        draw.push(drawn - start);
        upload.push(end - drawn);
        both.push(end - start);
        if (frame % 60 === 59) {
            await new Promise((resolve) => requestAnimationFrame(resolve));
        }
    }
    const result = {
        width: picture.width,
        height: picture.height,
        frames,
        medianMilliseconds: median(both),
        drawMedianMilliseconds: median(draw),
        uploadMedianMilliseconds: median(upload),
        clearMedianMilliseconds: median(clear),
        timerResolutionIsolated: self.crossOriginIsolated === true,
    };
    $('speed').textContent = JSON.stringify(result, null, 2);
    $('speed').hidden = false;
    window.lumoraSpeed = result;
}

// Two different waves, moving from frame to frame.
function fillWaves(memory, record, frame) {
    const samples = new Uint8Array(memory.buffer, record + SamplesOffset, 2 * ChannelBytes);
    for (let i = 0; i < ChannelBytes; ++i) {
        samples[i] = 128 + Math.round(100 * Math.sin((i + 3 * frame) / 9));
        samples[ChannelBytes + i] = 128 + Math.round(90 * Math.sin((i - 5 * frame) / 23));
    }
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = sorted.length >> 1;
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
