// <lumora-scope> as another site uses it, in chromium and in Firefox ESR: the package that
// scripts/pack-scope.sh packs (make web-package) is installed with npm into an empty folder, a
// two-line page is bundled with esbuild and served by the repo's own server, and the element,
// given an <audio> element by for="ID", draws Lumora from that element's sound: each record it
// draws from holds the WAV's ramp on the upper channel and its square on the lower one, exactly
// (the WAV made at the browser's audio rate, as the page's tests make it), and the marks are on
// its canvas; so do a second scope of the same element with samples="signed" (its bytes'
// top bit flipped) and a third given the element's MediaStream as its source.
//
//     node --test web/tests/scope.test.mjs     (after make web; make test-web)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchChromium, startFirefox, startServer, startSoundServer } from './browser.mjs';
import { until } from './keyboard.mjs';
import {
    isStretchOf,
    RampPeriod,
    rampByte,
    rampSquareWav,
    SquarePeriod,
    squareByte,
} from './song-file.mjs';

const Esbuild = resolve('web/node_modules/.bin/esbuild');

// Beside the page's own scope (for="song"), two more: one with samples="signed", and one whose
// source is a MediaStream of the song (captureStream; Firefox: mozCaptureStream).
async function addScopes(page) {
    await page.evaluate(() => {
        const song = document.getElementById('song');
        const signed = document.createElement('lumora-scope');
        signed.setAttribute('for', 'song');
        signed.setAttribute('samples', 'signed');
        signed.id = 'signed';
        const streamed = document.createElement('lumora-scope');
        streamed.id = 'streamed';
        streamed.source = (song.captureStream ?? song.mozCaptureStream).call(song);
        document.body.append(signed, streamed);
    });
}

// A scope's records over `count` of its frames, and the rows its canvas lights.
async function watchScope(page, count, selector = 'lumora-scope') {
    await until(page, (s) => document.querySelector(s)?.draws > 0, selector, 30000);
    // Until the analysers hold a whole record of the song, the upper channel has silence.
    await until(
        page,
        (s) => {
            const upper = document.querySelector(s).sampleRecord().subarray(4, 516);
            return !upper.includes(128) && !upper.includes(0);
        },
        selector,
        30000,
    );
    const records = [];
    for (let n = 0; n < count; ++n) {
        records.push(
            await page.evaluate((s) => [...document.querySelector(s).sampleRecord()], selector),
        );
        await new Promise((done) => setTimeout(done, 40));
    }
    const rows = await page.evaluate((s) => {
        const canvas = document.querySelector(s).shadowRoot.querySelector('canvas');
        const { width, height } = canvas;
        const { data } = canvas.getContext('2d').getImageData(0, 0, width, height);
        const lit = new Set();
        for (let i = 0; i < data.length; i += 4) {
            if (data[i] | data[i + 1] | data[i + 2]) lit.add(Math.floor(i / 4 / width));
        }
        return { lit: lit.size, width, height };
    }, selector);
    return { records, rows };
}

// Every record a stretch of the song: the ramp above, the square below; with samples="signed"
// each byte the same level as a two's complement byte (the offset byte's top bit flipped).
function checkRecords(records, signed = false) {
    const flip = signed ? 0x80 : 0;
    const ramp = (n) => rampByte(n) ^ flip;
    const square = (n) => squareByte(n) ^ flip;
    for (const record of records) {
        const upper = record.slice(4, 516);
        const lower = record.slice(516, 1028);
        assert.ok(isStretchOf(upper, ramp, RampPeriod), `upper: ${upper.slice(0, 8)}`);
        assert.ok(isStretchOf(lower, square, SquarePeriod), `lower: ${lower.slice(0, 8)}`);
    }
}

// The page's scope, the signed one and the streamed one, each drawing the song.
async function checkScopes(page) {
    await addScopes(page);
    await page.evaluate(() => document.getElementById('song').play());
    const { records, rows } = await watchScope(page, 5);
    checkRecords(records);
    assert.ok(rows.lit > 40 && rows.width === 320, JSON.stringify(rows));
    checkRecords((await watchScope(page, 3, '#signed')).records, true);
    const streamed = await watchScope(page, 3, '#streamed');
    checkRecords(streamed.records);
    assert.ok(streamed.rows.lit > 40, `the streamed scope: ${JSON.stringify(streamed.rows)}`);
}

describe('<lumora-scope> from its npm package', () => {
    let scratch;
    let server;
    let sound;

    before(async () => {
        execFileSync('scripts/pack-scope.sh', { stdio: ['ignore', 'ignore', 'inherit'] });
        const version = /VERSION ([0-9.]+)/.exec(
            execFileSync('grep', ['^project(lumora', 'CMakeLists.txt'], { encoding: 'utf8' }),
        )[1];
        const packed = resolve(`build/lumora-scope-${version}.tgz`);
        scratch = mkdtempSync(join(tmpdir(), 'lumora-scope-'));
        writeFileSync(join(scratch, 'package.json'), '{ "private": true }\n');
        execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', packed], {
            cwd: scratch,
            stdio: ['ignore', 'ignore', 'inherit'],
        });
        writeFileSync(
            join(scratch, 'main.js'),
            "import 'lumora-scope';\n" +
                'document.body.innerHTML = \'<audio id="song" src="song.wav" loop></audio>' +
                '<lumora-scope for="song" width="320" height="240"></lumora-scope>\';\n',
        );
        execFileSync(
            Esbuild,
            ['main.js', '--bundle', '--format=esm', '--log-level=warning', '--outfile=bundle.js'],
            { cwd: scratch },
        );
        writeFileSync(
            join(scratch, 'index.html'),
            '<!doctype html><title>scope</title><body><script type="module" src="bundle.js"></script>\n',
        );
        server = await startServer(scratch);
        sound = await startSoundServer();
    });

    after(async () => {
        await server?.stop();
        sound?.stop();
        rmSync(scratch, { recursive: true, force: true });
    });

    // The song at the browser's own rate, so that it reaches the analysers unresampled.
    async function songAtRateOf(page) {
        const rate = await page.evaluate(() => new AudioContext().sampleRate);
        writeFileSync(join(scratch, 'song.wav'), rampSquareWav(rate));
    }

    test('in chromium it draws an <audio> element’s sound', async () => {
        const browser = await launchChromium();
        try {
            const page = await browser.newPage({ viewport: { width: 480, height: 320 } });
            await page.goto(server.address);
            await songAtRateOf(page);
            await page.reload();
            await checkScopes(page);
        } finally {
            await browser.close();
        }
    });

    test('in Firefox it draws an <audio> element’s sound', async (t) => {
        const { browser, reason } = await startFirefox({ pulseServer: sound.pulseServer });
        if (!browser) return t.skip(reason);
        try {
            const page = await browser.newPage();
            await page.goto(server.address);
            await songAtRateOf(page);
            await page.reload();
            await checkScopes(page);
        } finally {
            await browser.close();
        }
    });
});
