// demo-signal.mjs: the page's demo signal (web/src/demo-signal.js) against the host's
// (host/src/audio/demo_signal.cpp), sample for sample over the whole signal.
//
//     node web/tests/demo-signal.mjs LUMORA_DEMO_SAMPLES
//
// LUMORA_DEMO_SAMPLES is the test program that writes the host's demo signal as a 32-bit float
// stereo WAV; each of the page's samples, rounded to a 32-bit float as the host keeps it, must
// equal the host's. Exits 1 at the first difference, naming it.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import process from 'node:process';

import { demoSample, DemoSampleRate, DemoSeconds } from '../src/demo-signal.js';

// The interleaved samples of a 32-bit float stereo WAV at the demo's rate.
function readFloatWav(path) {
    const bytes = readFileSync(path);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const text = (at) => bytes.toString('latin1', at, at + 4);
    if (text(0) !== 'RIFF' || text(8) !== 'WAVE') {
        throw new Error(`${path} is not a WAV file`);
    }
    let format = null;
    for (let at = 12; at + 8 <= bytes.length;) {
        const size = view.getUint32(at + 4, true);
        const body = at + 8;
        if (text(at) === 'fmt ') {
            format = {
                tag: view.getUint16(body, true),
                channels: view.getUint16(body + 2, true),
                rate: view.getUint32(body + 4, true),
                bits: view.getUint16(body + 14, true),
            };
        } else if (text(at) === 'data') {
            const { tag, channels, rate, bits } = format ?? {};
            // 3: IEEE float; 0xFFFE: the extensible header, whose sub-format is float here.
            if (
                ![3, 0xfffe].includes(tag) ||
                channels !== 2 ||
                bits !== 32 ||
                rate !== DemoSampleRate
            ) {
                throw new Error(`${path}: not 32-bit float stereo at ${DemoSampleRate} Hz`);
            }
            const samples = new Float32Array(size / 4);
            for (let k = 0; k < samples.length; ++k) {
                samples[k] = view.getFloat32(body + 4 * k, true);
            }
            return samples;
        }
        at = body + size + (size % 2);
    }
    throw new Error(`${path} has no data`);
}

function main(args) {
    if (args.length !== 1) {
        console.error('usage: node demo-signal.mjs LUMORA_DEMO_SAMPLES');
        return 2;
    }
    const folder = mkdtempSync(join(tmpdir(), 'lumora-demo-'));
    try {
        const wav = join(folder, 'demo.wav');
        execFileSync(args[0], [wav], { stdio: 'inherit' });
        const host = readFloatWav(wav);
        const length = Math.round(DemoSeconds * DemoSampleRate);
        if (host.length !== 2 * length) {
            console.error(
                `demo-signal.mjs: the host wrote ${host.length / 2} samples, the page makes ${length}`,
            );
            return 1;
        }
        for (let i = 0; i < length; ++i) {
            const page = demoSample(i).map(Math.fround);
            for (const [channel, name] of ['upper', 'lower'].entries()) {
                if (page[channel] !== host[2 * i + channel]) {
                    console.error(
                        `demo-signal.mjs: sample ${i} (${(i / DemoSampleRate).toFixed(5)} s), ${name}: ` +
                            `the page makes ${page[channel]}, the host ${host[2 * i + channel]}`,
                    );
                    return 1;
                }
            }
        }
        console.log(`demo-signal.mjs: ${length} stereo samples equal`);
        return 0;
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}

process.exitCode = main(process.argv.slice(2));
