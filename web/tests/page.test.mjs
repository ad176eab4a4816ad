// The page in Debian's chromium, headless, served by the repo's own server: it loads cleanly, its
// first screen says what to do and its demo plays, its self-test matches the native module, a
// sound file and a live capture are drawn, and failures read as sentences. Screenshots go to
// build/web-test/, named for what they show.
//
//     node --test web/tests/page.test.mjs        (after make web; make test-web does both)
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { basename, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchChromium, startServer } from './browser.mjs';

const Shots = 'build/web-test';
const Viewport = { width: 960, height: 540 };

// A 16-bit WAV: a different tone on each channel (stereo), or one tone (mono).
function writeTone(path, seconds, channels = 2) {
    const rate = 44100;
    const frames = rate * seconds;
    const tones = [
        [20000, 220],
        [14000, 330],
    ].slice(0, channels);
    const data = Buffer.alloc(frames * 2 * channels);
    for (let i = 0, at = 0; i < frames; ++i) {
        for (const [amplitude, frequency] of tones) {
            data.writeInt16LE(
                Math.round(amplitude * Math.sin((2 * Math.PI * frequency * i) / rate)),
                at,
            );
            at += 2;
        }
    }
    const header = Buffer.alloc(44);
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + data.length, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20); // PCM
    header.writeUInt16LE(channels, 22);
    header.writeUInt32LE(rate, 24);
    header.writeUInt32LE(rate * 2 * channels, 28);
    header.writeUInt16LE(2 * channels, 32);
    header.writeUInt16LE(16, 34);
    header.write('data', 36);
    header.writeUInt32LE(data.length, 40);
    writeFileSync(path, Buffer.concat([header, data]));
}

// What a page said in its console (errors) and what it threw.
function watch(page) {
    const seen = { errors: [], thrown: [] };
    page.on('console', (message) => message.type() === 'error' && seen.errors.push(message.text()));
    page.on('pageerror', (error) => seen.thrown.push(error.message));
    return seen;
}

// The canvas as colours (0xRRGGBB) and the rows where anything was drawn.
async function readCanvas(page) {
    return page.evaluate(() => {
        const canvas = document.getElementById('picture');
        const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        const colours = new Set();
        const rows = new Set();
        let hash = 0;
        for (let i = 0; i < data.length; i += 4) {
            const colour = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
            hash = (Math.imul(hash, 31) + colour) | 0;
            if (colour !== 0) {
                colours.add(colour);
                rows.add(Math.floor(i / 4 / canvas.width));
            }
        }
        // Rows drawn in the upper and in the lower half: each trace's spread.
        const half = canvas.height / 2;
        const upperRows = [...rows].filter((row) => row < half).length;
        return {
            colours: [...colours],
            rows: rows.size,
            upperRows,
            lowerRows: rows.size - upperRows,
            hash,
        };
    });
}

async function framesLater(page, count) {
    const start = Number(await page.evaluate(() => document.body.dataset.frames || 0));
    await page.waitForFunction(
        (target) => Number(document.body.dataset.frames) >= target,
        start + count,
    );
}

// Waits until the traces spread over more than 40 rows of the picture: sound is drawn.
async function waitForTraces(page, timeout) {
    await page.waitForFunction(
        () => {
            const canvas = document.getElementById('picture');
            const { data } = canvas
                .getContext('2d')
                .getImageData(0, 0, canvas.width, canvas.height);
            const rows = new Set();
            for (let i = 0; i < data.length; i += 4) {
                if (data[i] | data[i + 1] | data[i + 2]) rows.add(Math.floor(i / 4 / canvas.width));
            }
            return rows.size > 40;
        },
        null,
        { timeout },
    );
}

// Opens a sound file through the file input and waits until it plays.
async function openFile(page, path) {
    await page.setInputFiles('#file', path);
    await page.waitForFunction(
        (name) => (document.body.dataset.source || '').startsWith(name),
        basename(path),
    );
}

async function openPlayer(browser, address) {
    const page = await browser.newPage({ viewport: Viewport });
    const seen = watch(page);
    await page.goto(address);
    await framesLater(page, 2);
    return { page, seen };
}

describe('the page in chromium', () => {
    let server;
    let browser;
    const tone = resolve(Shots, 'tone.wav');
    const mono = resolve(Shots, 'mono.wav');

    before(async () => {
        mkdirSync(Shots, { recursive: true });
        writeTone(tone, 4);
        writeTone(mono, 2, 1);
        server = await startServer();
        // A fake microphone exists, but no permission prompt is ever answered yes here, so
        // Listen is refused.
        browser = await launchChromium([
            '--use-fake-device-for-media-stream',
            '--deny-permission-prompts',
        ]);
    });

    after(async () => {
        await browser?.close();
        await server?.stop();
    });

    test("loads with the plug-in's name, the window's size and no console errors", async () => {
        const { page, seen } = await openPlayer(browser, server.address);
        assert.equal(await page.textContent('#name'), 'Lumora visual plugin by KQ-TX');
        assert.equal(await page.title(), 'Lumora visual plugin by KQ-TX');
        const size = await page.evaluate(() => [
            document.getElementById('picture').width,
            innerWidth,
        ]);
        assert.equal(size[0], size[1], 'the canvas takes the window size in device pixels');
        await page.screenshot({ path: `${Shots}/loaded.png` });
        assert.deepEqual(seen, { errors: [], thrown: [] });
        await page.close();
    });

    test('the first screen says what to do until the demo plays, and the demo draws', async () => {
        const { page, seen } = await openPlayer(browser, server.address);
        assert.equal(await page.isVisible('#hint'), true, 'the hint shows at the start');
        const hint = await page.textContent('#hint');
        for (const word of ['Open or drop a song', 'Listen', 'Demo']) {
            assert.ok(hint.includes(word), `the hint names ${word}: ${hint}`);
        }
        const silence = await readCanvas(page);
        await page.screenshot({ path: `${Shots}/first-screen.png` });

        await page.click('#demo-button');
        await page.waitForFunction(() => document.body.dataset.source === 'the demo signal', null, {
            timeout: 60000,
        });
        await page.waitForSelector('#hint', { state: 'hidden' });
        // The demo starts on a beat: the traces leave the flat line of silence at once.
        await waitForTraces(page, 30000);
        const demo = await readCanvas(page);
        await page.screenshot({ path: `${Shots}/demo.png` });
        assert.ok(demo.colours.length > 0, 'the demo draws non-black pixels');
        assert.ok(
            demo.rows > silence.rows,
            `the traces spread (${silence.rows} rows in silence, ${demo.rows} with the demo)`,
        );
        assert.ok(
            demo.upperRows > 20 && demo.lowerRows > 20,
            `${demo.upperRows}, ${demo.lowerRows}`,
        );
        assert.deepEqual(seen, { errors: [], thrown: [] });
        await page.close();
    });

    test('the self-test draws every frame as the native module does', async () => {
        const page = await browser.newPage({ viewport: Viewport });
        const seen = watch(page);
        await page.goto(`${server.address}?selftest`);
        await page.waitForFunction(() => document.title.startsWith('selftest'), null, {
            timeout: 120000,
        });
        await page.screenshot({ path: `${Shots}/selftest.png` });
        const lines = await page.textContent('#selftest');
        const native = await page.evaluate(() =>
            import('./src/native-digests.js').then((m) => m.NativeDigests),
        );
        assert.equal(lines, native);
        assert.ok(lines.split('\n').length > 1000);
        assert.equal(await page.title(), 'selftest passed');
        assert.deepEqual(seen, { errors: [], thrown: [] });
        await page.close();
    });

    test('a WAV opened through the file input plays; T shows the palette programme', async () => {
        const { page, seen } = await openPlayer(browser, server.address);
        await openFile(page, tone);
        await page.keyboard.press('r');
        await framesLater(page, 3);
        const first = await readCanvas(page);
        await framesLater(page, 1);
        const second = await readCanvas(page);
        await page.screenshot({ path: `${Shots}/file-cycling.png` });
        assert.notEqual(first.hash, second.hash, 'the canvas changes from frame to frame');
        assert.ok(second.rows > 40, `the traces follow the tone (${second.rows} rows drawn)`);

        await page.keyboard.press('t');
        await framesLater(page, 3);
        const palette = await readCanvas(page);
        await page.screenshot({ path: `${Shots}/file-palette.png` });
        assert.equal(await page.evaluate(() => document.body.dataset.programme), 'palette');
        // The default palette in its first or second layout: centre and arm colours of both traces.
        const layouts = [
            [0xffffc8, 0xffff78, 0x0050fa, 0x0000aa],
            [0xc8fa00, 0x78aa00, 0xffff50, 0xffff00],
        ];
        assert.ok(palette.colours.length > 0);
        assert.ok(
            layouts.some((layout) => palette.colours.every((c) => layout.includes(c))),
            `palette colours: ${palette.colours.map((c) => c.toString(16))}`,
        );
        assert.ok(
            first.colours.some((c) => !palette.colours.includes(c)),
            'the colours changed',
        );
        assert.deepEqual(seen, { errors: [], thrown: [] });
        await page.close();
    });

    test('a mono file feeds both traces', async () => {
        const { page, seen } = await openPlayer(browser, server.address);
        await openFile(page, mono);
        await framesLater(page, 3);
        const picture = await readCanvas(page);
        await page.screenshot({ path: `${Shots}/mono-file.png` });
        assert.ok(picture.upperRows > 20 && picture.lowerRows > 20, JSON.stringify(picture.rows));
        assert.deepEqual(seen, { errors: [], thrown: [] });
        await page.close();
    });

    test('the keys and the toolbar act as in the desktop player', async () => {
        const { page, seen } = await openPlayer(browser, server.address);
        const state = () =>
            page.evaluate(() => ({
                overlay: document.getElementById('overlay').hidden
                    ? ''
                    : document.getElementById('overlay').textContent,
                help: !document.getElementById('help').hidden,
                programme: document.body.dataset.programme,
            }));
        await page.keyboard.press('i');
        await framesLater(page, 1);
        assert.match(
            (await state()).overlay,
            /^cycling \| frame \d+ \| [\d.]+ fps \| trail clear \| 960x540 \| silence$/,
        );
        const cases = [
            ['2', (s) => s.overlay.includes('trail keep')],
            ['3', (s) => s.overlay.includes('trail fade')],
            ['1', (s) => s.overlay.includes('trail clear')],
            ['Tab', (s) => s.programme === 'palette'],
            ['r', (s) => s.programme === 'cycling'],
            ['h', (s) => s.help],
            ['?', (s) => !s.help],
            [' ', (s) => s.overlay.endsWith('| paused')],
        ];
        for (const [key, holds] of cases) {
            await page.keyboard.press(key === ' ' ? 'Space' : key);
            await page.waitForTimeout(100);
            assert.ok(holds(await state()), `after ${key}: ${JSON.stringify(await state())}`);
        }
        const paused = await page.evaluate(() => document.body.dataset.frames);
        await page.waitForTimeout(300);
        assert.equal(
            await page.evaluate(() => document.body.dataset.frames),
            paused,
            'no frame while paused',
        );
        await page.mouse.move(100, 100); // the toolbar shows when the pointer moves
        await page.click('#pause-button');
        await framesLater(page, 2);

        const [download] = await Promise.all([
            page.waitForEvent('download'),
            page.keyboard.press('s'),
        ]);
        assert.equal(download.suggestedFilename(), 'lumora-0001.png');
        const saved = await download.createReadStream();
        const [signature] = await saved.take(1).toArray();
        assert.deepEqual([...signature.subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);

        // The toolbar hides when the pointer is still off it and comes back when it moves.
        await page.mouse.move(400, 400);
        await page.waitForSelector('#toolbar.hidden', { state: 'attached', timeout: 5000 });
        await page.mouse.move(200, 300);
        await page.waitForSelector('#toolbar:not(.hidden)', { state: 'attached' });
        assert.deepEqual(seen, { errors: [], thrown: [] });
        await page.close();
    });

    test('an unsupported file and a refused microphone give readable messages', async () => {
        const { page, seen } = await openPlayer(browser, server.address);
        await page.setInputFiles('#file', {
            name: 'notes.txt',
            mimeType: 'text/plain',
            buffer: Buffer.from('not a sound'),
        });
        await page.waitForSelector('#message:not([hidden])');
        const unsupported = await page.textContent('#message');
        assert.equal(
            unsupported,
            'Cannot play "notes.txt": this browser cannot decode it as sound.',
        );
        await page.screenshot({ path: `${Shots}/unsupported-file.png` });

        await page.selectOption('#listen-kind', 'mic');
        await page.click('#listen');
        await page.waitForFunction(
            (before) => document.getElementById('message').textContent !== before,
            unsupported,
        );
        const refused = await page.textContent('#message');
        assert.match(refused, /^Listening to the microphone was refused: /);
        await page.screenshot({ path: `${Shots}/refused-microphone.png` });
        assert.deepEqual(seen, { errors: [unsupported, refused], thrown: [] });
        await page.close();
    });
});

describe('Listen in chromium with a fake capture device', () => {
    test('the capture, fed from a WAV, is drawn', async () => {
        const server = await startServer();
        const capture = resolve(Shots, 'capture.wav');
        mkdirSync(Shots, { recursive: true });
        writeTone(capture, 2);
        const browser = await launchChromium([
            '--use-fake-device-for-media-stream',
            '--use-fake-ui-for-media-stream',
            `--use-file-for-fake-audio-capture=${capture}`,
        ]);
        try {
            const context = await browser.newContext({ viewport: Viewport });
            await context.grantPermissions(['microphone'], { origin: server.address });
            const page = await context.newPage();
            const seen = watch(page);
            await page.goto(server.address);
            await framesLater(page, 2);
            await page.click('#listen');
            await page.waitForFunction(() => document.body.dataset.source === 'the microphone');
            // The capture starts with a little silence; wait until the traces move.
            await waitForTraces(page, 20000);
            const first = await readCanvas(page);
            await framesLater(page, 1);
            const second = await readCanvas(page);
            await page.screenshot({ path: `${Shots}/listen.png` });
            assert.notEqual(first.hash, second.hash);
            assert.deepEqual(seen, { errors: [], thrown: [] });
        } finally {
            await browser.close();
            await server.stop();
        }
    });
});
