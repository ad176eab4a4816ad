// save-video.js: Save video, the page's part: the button's checks, the progress bar with the
// time left and a Cancel button, and the download of NAME.mp4 or NAME.webm. The work itself
// (save-job.js) runs in a worker (save-worker.js) where the browser has one with OffscreenCanvas
// and WebCodecs, so that the live show never waits on it; elsewhere it runs on the page, in
// slices between the show's frames.
import { clearMessage, showMessage } from './message.js';
import { EncodingBrowsers, missingFeature } from './video-file.js';
import { chooseEncodings, SaveJob } from './save-job.js';

const $ = (id) => document.getElementById(id);

function secondsText(seconds) {
    const s = Math.max(0, Math.round(seconds));
    return s >= 60 ? `${Math.floor(s / 60)} min ${s % 60} s` : `${s} s`;
}

// Whether the save can run in a worker here: module workers and OffscreenCanvas.
function workerSaves() {
    return typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined';
}

export class VideoSaver {
    // loadModule: a fresh instance of the module and its converter, for a save on the page;
    // files: the module's and the converter's addresses, for a worker; onFrame (tests): called
    // with each frame's RGBA bytes as handed to the encoder.
    constructor(loadModule, onFrame, files) {
        this.loadModule = loadModule;
        this.onFrame = onFrame;
        this.files = files;
        this.busy = false;
        this.job = null;
        $('save-cancel').addEventListener('click', () => this.job?.cancel());
    }

    // Saves the song file with the look; one line on the page when it cannot.
    async save(file, look, image) {
        if (this.busy) {
            return;
        }
        const missing = missingFeature();
        if (missing) {
            showMessage(
                `Saving a video needs WebCodecs (${missing}), which this browser lacks; ` +
                    `${EncodingBrowsers} have it.`,
            );
            return;
        }
        if (!file) {
            showMessage('Open a song first: Save video draws the opened song.');
            return;
        }
        this.busy = true;
        document.body.dataset.saving = 'running';
        let progress = null;
        const onProgress = (done, frames, name) => {
            progress ??= new Progress(name, frames);
            progress.show(done);
        };
        try {
            const made = await this.run(file, look, image, onProgress);
            if (!made) {
                document.body.dataset.saving = 'cancelled';
                showMessage('Saving cancelled: nothing was downloaded.');
                return;
            }
            window.lumoraSaved = { ...made.saved, inWorker: made.inWorker };
            clearMessage();
            download(made.blob, made.name);
            document.body.dataset.saving = 'done';
        } catch (error) {
            document.body.dataset.saving = 'failed';
            showMessage(error.message || String(error));
        } finally {
            $('saving').hidden = true;
            this.busy = false;
            this.job = null;
        }
    }

    // The save in a worker where there can be one, else here.
    async run(file, look, image, onProgress) {
        if (workerSaves()) {
            return this.runInWorker(file, look, image, onProgress);
        }
        this.job = new SaveJob({
            loadModule: () => (this.module ??= this.loadModule()),
            onFrame: this.onFrame,
            onProgress,
            choose: chooseEncodings,
        });
        const made = await this.job.run(file, look, image);
        return made && { ...made, inWorker: false };
    }

    // The worker asks the page which encodings to use (the browser's answer on the page, which
    // the tests can shape), reports its progress and each frame for the tests, and sends the file.
    runInWorker(file, look, image, onProgress) {
        const worker = new Worker(new URL('./save-worker.js', import.meta.url), { type: 'module' });
        let frames = Promise.resolve();
        this.job = { cancel: () => worker.postMessage({ kind: 'cancel' }) };
        return new Promise((resolve, reject) => {
            worker.onmessage = async ({ data }) => {
                if (data.kind === 'progress') {
                    onProgress(data.done, data.frames, data.name);
                } else if (data.kind === 'choose') {
                    const chosen = await chooseEncodings(...data.question);
                    worker.postMessage({ kind: 'chosen', chosen });
                } else if (data.kind === 'frame') {
                    frames = frames.then(() => this.onFrame?.(data.rgba, data.k));
                } else if (data.kind === 'done') {
                    await frames;
                    resolve(data.made && { ...data.made, inWorker: true });
                } else if (data.kind === 'failed') {
                    reject(new Error(data.message));
                }
            };
            worker.onerror = (event) => {
                event.preventDefault();
                reject(new Error(`Saving failed: ${event.message || 'the worker stopped'}.`));
            };
            worker.postMessage({
                kind: 'save',
                file,
                look,
                image,
                files: this.files,
                tap: Boolean(this.onFrame),
            });
        }).finally(() => worker.terminate());
    }
}

// The bar, the time left and the Cancel button.
class Progress {
    constructor(name, frames) {
        this.name = name;
        this.frames = frames;
        this.start = performance.now();
        $('save-progress').max = frames;
        this.show(0);
        $('saving').hidden = false;
    }

    show(done) {
        const bar = $('save-progress');
        bar.value = done;
        const elapsed = (performance.now() - this.start) / 1000;
        const left = done > 0 ? (elapsed / done) * (this.frames - done) : NaN;
        let text = Number.isFinite(left) ? `${secondsText(left)} left` : 'starting';
        if (done === this.frames) {
            text = 'finishing';
        }
        bar.setAttribute('aria-valuetext', `${Math.floor((100 * done) / this.frames)}%, ${text}`);
        $('save-left').textContent = `Saving ${this.name}: ${text}`;
    }
}

function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
