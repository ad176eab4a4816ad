// save-worker.js: Save video's work (save-job.js) off the page's thread: its own instance of the
// module, the song's decoding, the drawing and the encoders. The page sends the song, the look
// and the module's addresses, answers which encodings to use, and takes the progress, the
// frames for the tests, and the file.
import { instantiatePlugin } from './plugin-host.js';
import { loadConverter } from './picture.js';
import { SaveJob } from './save-job.js';

let job = null;
let answer = null;

async function fetchBytes(address) {
    const response = await fetch(address);
    if (!response.ok) {
        throw new Error(`Cannot load ${address}: the server answered ${response.status}.`);
    }
    return response.arrayBuffer();
}

async function loadModule(files) {
    const [plugin, converter] = await Promise.all([
        fetchBytes(files.plugin),
        fetchBytes(files.converter),
    ]);
    const exports = await instantiatePlugin(plugin);
    return { exports, converter: await loadConverter(exports, converter) };
}

// The page's choice of encodings, asked for by message.
function choose(...question) {
    return new Promise((resolve) => {
        answer = resolve;
        postMessage({ kind: 'choose', question });
    });
}

self.onmessage = async ({ data }) => {
    if (data.kind === 'cancel') {
        job?.cancel();
    } else if (data.kind === 'chosen') {
        answer?.(data.chosen);
    } else if (data.kind === 'save') {
        job = new SaveJob({
            loadModule: () => loadModule(data.files),
            onFrame: data.tap
                ? (rgba, k) => postMessage({ kind: 'frame', rgba, k }, [rgba.buffer])
                : null,
            onProgress: (done, frames, name) =>
                postMessage({ kind: 'progress', done, frames, name }),
            choose,
        });
        try {
            const made = await job.run(data.file, data.look, data.image);
            postMessage({ kind: 'done', made });
        } catch (error) {
            postMessage({ kind: 'failed', message: error.message || String(error) });
        }
    }
};
