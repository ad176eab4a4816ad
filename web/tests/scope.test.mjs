// <lumora-scope> as another site uses it, in chromium and in Firefox ESR: the package that
// scripts/pack-scope.sh packs (make web-package) is installed with npm into an empty folder, a
// two-line page is bundled with esbuild and served by the repo's own server, and the element,
// given an <audio> element by for="ID", draws Lumora from that element's sound: each record it
// draws from holds the WAV's ramp on the upper channel and its square on the lower one, exactly
// (the WAV made at the browser's audio rate, as the page's tests make it), and the marks are on
// its canvas.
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

// The element's records over `count` of its frames, and the rows its canvas lights.
async function watchScope(page, count) {
    await until(page, () => document.querySelector('lumora-scope')?.draws > 0, null, 30000);
    // Until the analysers hold a whole record of the song, the upper channel has silence.
    await until(
        page,
        () => !document.querySelector('lumora-scope').sampleRecord().subarray(4, 516).includes(128),
        null,
        30000,
    );
    const records = [];
    for (let n = 0; n < count; ++n) {
        records.push(
            await page.evaluate(() => [...document.querySelector('lumora-scope').sampleRecord()]),
        );
        await new Promise((done) => setTimeout(done, 40));
    }
    const rows = await page.evaluate(() => {
        const canvas = document.querySelector('lumora-scope').shadowRoot.querySelector('canvas');
        const { width, height } = canvas;
        const { data } = canvas.getContext('2d').getImageData(0, 0, width, height);
        const lit = new Set();
        for (let i = 0; i < data.length; i += 4) {
            if (data[i] | data[i + 1] | data[i + 2]) lit.add(Math.floor(i / 4 / width));
        }
        return { lit: lit.size, width, height };
    });
    return { records, rows };
}

function checkRecords(records) {
    for (const record of records) {
        const upper = record.slice(4, 516);
        const lower = record.slice(516, 1028);
        assert.ok(isStretchOf(upper, rampByte, RampPeriod), `upper: ${upper.slice(0, 8)}`);
        assert.ok(isStretchOf(lower, squareByte, SquarePeriod), `lower: ${lower.slice(0, 8)}`);
    }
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
            await page.evaluate(() => document.getElementById('song').play());
            const { records, rows } = await watchScope(page, 5);
            checkRecords(records);
            assert.ok(rows.lit > 40 && rows.width === 320, JSON.stringify(rows));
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
            await page.evaluate(() => document.getElementById('song').play());
            const { records, rows } = await watchScope(page, 5);
            checkRecords(records);
            assert.ok(rows.lit > 40 && rows.width === 320, JSON.stringify(rows));
        } finally {
            await browser.close();
        }
    });
});
