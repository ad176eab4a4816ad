// sound.js: where each frame's samples come from. A sound file decoded by the Web Audio API and
// played, the built-in demo signal (demo-signal.js) played the same way, or a live stream (the
// microphone, or a tab's or the screen's audio), goes through a stereo node (a mono source is
// copied to both channels), a channel splitter and one analyser per channel, whose unsigned
// bytes (silence at 128) are the samples the plug-in reads.
import { demoSample, DemoSampleRate, DemoSeconds } from './demo-signal.js';
import { ChannelBytes, SamplesOffset } from './plugin-host.js';

export const Silence = 128;

const SoundStartSeconds = 4;
const SoundDoesNotStart =
    'The sound does not start: this browser finds no sound output. Connect speakers or ' +
    'headphones (or free the one another program holds), then press Demo or Open again.';

// The stereo input and one analyser per channel, whose bytes are the traces' samples: what every
// source is connected to, on the page and in <lumora-scope>.
export function traceGraph(context) {
    const input = new GainNode(context, {
        channelCount: 2,
        channelCountMode: 'explicit',
        channelInterpretation: 'speakers',
    });
    const splitter = new ChannelSplitterNode(context, { numberOfOutputs: 2 });
    const analysers = [0, 1].map(() => new AnalyserNode(context, { fftSize: ChannelBytes }));
    input.connect(splitter);
    splitter.connect(analysers[0], 0);
    splitter.connect(analysers[1], 1);
    return { input, analysers };
}

// One readable sentence for the page, from whatever the browser threw.
export class SoundError extends Error {}

export class Sound {
    constructor() {
        this.context = null;
        this.source = null;
        this.stream = null;
        this.demo = null;
        this.paused = false;
    }

    // The graph is made at the first user action: browsers start sound only after one.
    graph() {
        if (this.context) {
            return this.context;
        }
        const context = new AudioContext();
        ({ input: this.input, analysers: this.analysers } = traceGraph(context));
        this.context = context;
        return context;
    }

    // Decodes and plays a file the user opened or dropped, looping, in place of any other source.
    async playFile(file) {
        const context = this.graph();
        let decoded;
        try {
            decoded = await context.decodeAudioData(await file.arrayBuffer());
        } catch {
            throw new SoundError(
                `Cannot play "${file.name}": this browser cannot decode it as sound.`,
            );
        }
        await this.playBuffer(decoded);
        return `${file.name} (${decoded.numberOfChannels === 1 ? 'mono' : 'stereo'}, ${decoded.sampleRate} Hz)`;
    }

    // Plays the built-in demo signal, looping, in place of any other source. It is made once,
    // a second at a time, so that the picture keeps moving meanwhile.
    async playDemo() {
        this.graph(); // at the click: browsers start sound only after a user's action
        this.demo ??= await makeDemoBuffer();
        await this.playBuffer(this.demo);
        return 'the demo signal';
    }

    // Plays a whole sound, looping, heard and drawn, in place of any other source.
    async playBuffer(buffer) {
        this.stop();
        this.source = new AudioBufferSourceNode(this.context, { buffer, loop: true });
        this.source.connect(this.input);
        this.source.connect(this.context.destination);
        this.source.start();
        await this.resume();
    }

    // Listens to the microphone ('mic') or to a tab's or the screen's audio ('display'); not
    // played back, so the microphone does not hear itself.
    async listen(kind) {
        const context = this.graph();
        let stream;
        try {
            stream = await this.askForStream(kind);
        } catch (error) {
            throw new SoundError(listenRefusal(kind, error));
        }
        if (stream.getAudioTracks().length === 0) {
            stream.getTracks().forEach((track) => track.stop());
            throw new SoundError(
                'The shared tab or screen has no sound: tick "Share audio" when choosing it.',
            );
        }
        stream.getVideoTracks().forEach((track) => track.stop());
        this.stop();
        this.stream = stream;
        this.source = new MediaStreamAudioSourceNode(context, { mediaStream: stream });
        this.source.connect(this.input);
        await this.resume();
        return kind === 'mic' ? 'the microphone' : 'the shared tab or screen';
    }

    askForStream(kind) {
        const media = navigator.mediaDevices;
        if (!media) {
            throw new DOMException('no media devices', 'NotSupportedError');
        }
        const audio = { echoCancellation: false, noiseSuppression: false, autoGainControl: false };
        if (kind === 'mic') {
            return media.getUserMedia({ audio });
        }
        // Browsers offer a tab's or the screen's sound only with its picture, which is dropped.
        return media.getDisplayMedia({ audio, video: true });
    }

    stop() {
        if (this.source) {
            this.source.disconnect();
            if (this.source.stop) {
                this.source.stop();
            }
            this.source = null;
        }
        if (this.stream) {
            this.stream.getTracks().forEach((track) => track.stop());
            this.stream = null;
        }
    }

    // Starts the sound. A browser without a sound output may never start it (Firefox's resume()
    // then never settles): after a few seconds that is said, in place of a silent page.
    async resume() {
        this.paused = false;
        let timer;
        const late = new Promise((_, reject) => {
            timer = setTimeout(
                () => reject(new SoundError(SoundDoesNotStart)),
                SoundStartSeconds * 1000,
            );
        });
        try {
            await Promise.race([this.context.resume(), late]);
        } finally {
            clearTimeout(timer);
        }
    }

    async setPaused(paused) {
        this.paused = paused;
        if (this.context) {
            await (paused ? this.context.suspend() : this.context.resume());
        }
    }

    // The frame's samples: 512 bytes per channel written straight into the record.
    fill(memory, record) {
        const upper = new Uint8Array(memory.buffer, record + SamplesOffset, ChannelBytes);
        const lower = new Uint8Array(
            memory.buffer,
            record + SamplesOffset + ChannelBytes,
            ChannelBytes,
        );
        if (!this.context) {
            upper.fill(Silence);
            lower.fill(Silence);
            return;
        }
        this.analysers[0].getByteTimeDomainData(upper);
        this.analysers[1].getByteTimeDomainData(lower);
    }
}

async function makeDemoBuffer() {
    const length = DemoSeconds * DemoSampleRate;
    const buffer = new AudioBuffer({ numberOfChannels: 2, length, sampleRate: DemoSampleRate });
    const upper = buffer.getChannelData(0);
    const lower = buffer.getChannelData(1);
    for (let from = 0; from < length; from += DemoSampleRate) {
        for (let i = from; i < Math.min(from + DemoSampleRate, length); ++i) {
            [upper[i], lower[i]] = demoSample(i);
        }
        await new Promise((resume) => setTimeout(resume));
    }
    return buffer;
}

function listenRefusal(kind, error) {
    const what = kind === 'mic' ? 'the microphone' : "a tab's or the screen's sound";
    switch (error && error.name) {
        case 'NotAllowedError':
        case 'SecurityError':
            return `Listening to ${what} was refused: allow it in the browser's site settings, then press Listen again.`;
        case 'NotFoundError':
        case 'OverconstrainedError':
            return `Cannot listen: no ${kind === 'mic' ? 'microphone' : 'shared sound'} was found.`;
        case 'NotReadableError':
            return `Cannot listen: ${what} is in use by another program or could not be started.`;
        case 'NotSupportedError':
        case 'TypeError':
            return `Cannot listen: this browser does not offer ${what} to this page.`;
        default:
            return `Cannot listen to ${what}: ${error && error.message ? error.message : error}.`;
    }
}
