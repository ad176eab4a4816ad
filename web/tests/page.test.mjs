// The page in Debian's chromium, headless, served by the repo's own server: it loads cleanly, its
// first screen says what to do and its demo plays, its self-test matches the native module, a
// sound file and a live capture are drawn, a file's samples reach the module and the canvas
// through the page's own sound path on every animation frame, and failures read as sentences.
// Screenshots go to build/web-test/, named for what they show.
//
//     node --test web/tests/page.test.mjs        (after make web; make test-web does both)
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchChromium, startServer } from './browser.mjs';
import { checkKeyboard } from './keyboard.mjs';
import {
    isStretchOf,
    RampPeriod,
    rampByte,
    rampSquareWav,
    SquarePeriod,
    squareByte,
    wavFile,
} from './song-file.mjs';

const Shots = 'build/web-test';
const Viewport = { width: 960, height: 540 };

// A WAV: a different tone on each channel (stereo), or one tone (mono).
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
    writeFileSync(path, wavFile(rate, channels, data));
}

// A channel's first and last bytes, for a message.
const ends = (bytes) => `${bytes.slice(0, 6).join(',')} ... ${bytes.slice(-6).join(',')}`;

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

// Clicks a toolbar button as a user does: the pointer moves onto the toolbar first, which shows
// it again if it hid while the pointer was still (on a slow machine it may hide before a click).
async function clickTool(page, selector) {
    await page.mouse.move(1, 1);
    await page.mouse.move(2, 2);
    await page.waitForSelector('#toolbar:not(.hidden)', { state: 'attached' });
    await page.click(selector);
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

        await clickTool(page, '#demo-button');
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

    // The sound path the self-test does not take: a file through sound.js's analysers into the
    // record (plugin-host.js's layout), drawn on each animation frame (player.js) and put on the
    // canvas. ?tap keeps every record the module read; the same records, replayed on a second
    // instance of the module, must give the canvas's pixels.
    test("a file's samples reach the record and the canvas, a draw each frame", async () => {
        const page = await browser.newPage({ viewport: Viewport });
        const seen = watch(page);
        await page.goto(`${server.address}?tap&size=320x240`);
        await framesLater(page, 2);
        // Made at the rate the page's sound runs at, the file plays unresampled.
        const rate = await page.evaluate(async () => {
            const context = new AudioContext();
            await context.close();
            return context.sampleRate;
        });
        const name = 'ramp-square.wav';
        await page.setInputFiles('#file', {
            name,
            mimeType: 'audio/wav',
            buffer: rampSquareWav(rate),
        });
        await page.waitForFunction(
            (name) => (document.body.dataset.source || '').startsWith(name),
            name,
        );
        // Until the analysers hold a whole record of the file, the upper trace has silence.
        await page.waitForFunction(() => {
            const last = window.lumoraTap.events.findLast((event) => event.kind === 'draw');
            return last && !last.record.subarray(4, 516).includes(128);
        });

        // A few animation frames, counted by the test's own requestAnimationFrame, with the
        // page's draws so far and now and then the canvas.
        const watched = await page.evaluate(
            ({ frames, shots }) =>
                new Promise((done) => {
                    const canvas = document.getElementById('picture');
                    const context = canvas.getContext('2d');
                    const tap = window.lumoraTap;
                    const from = tap.events.length;
                    const draws = [];
                    window.shots = [];
                    const frame = () => {
                        draws.push(tap.draws);
                        if (shots.includes(draws.length)) {
                            const { width, height } = canvas;
                            const pixels = context.getImageData(0, 0, width, height).data;
                            window.shots.push({ events: tap.events.length, pixels });
                        }
                        if (draws.length < frames) {
                            requestAnimationFrame(frame);
                            return;
                        }
                        const records = tap.events
                            .slice(from)
                            .filter((event) => event.kind === 'draw')
                            .map((event) => [...event.record]);
                        done({ draws, records });
                    };
                    requestAnimationFrame(frame);
                }),
            { frames: 12, shots: [4, 8, 12] },
        );
        const steps = watched.draws.slice(1).map((draws, i) => draws - watched.draws[i]);
        assert.deepEqual(steps, Array(steps.length).fill(1), 'one draw on every animation frame');

        // The record: a 4-byte header word, then the left channel (the upper trace), then the right.
        assert.ok(watched.records.length >= steps.length);
        for (const record of watched.records) {
            const [upper, lower] = [record.slice(4, 516), record.slice(516, 1028)];
            assert.ok(isStretchOf(upper, rampByte, RampPeriod), `upper: ${ends(upper)}`);
            assert.ok(isStretchOf(lower, squareByte, SquarePeriod), `lower: ${ends(lower)}`);
        }

        // Every record since ResetShow, replayed in order on a fresh instance of the module.
        const replayed = await page.evaluate(async () => {
            const { allocate, instantiatePlugin, readDescriptor } =
                await import('./src/plugin-host.js');
            const response = await fetch('lumora.wasm');
            const exports = await instantiatePlugin(await response.arrayBuffer());
            const plugin = readDescriptor(exports, exports.QueryModule());
            const record = allocate(exports, 1028);
            const { events } = window.lumoraTap;
            const last = window.shots.at(-1).events;
            const results = [];
            let buffer = 0;
            let bufferBytes = 0;
            plugin.ResetShow();
            for (let i = 0; i < last; ++i) {
                const event = events[i];
                if (event.kind === 'toggle') {
                    plugin.ToggleMode();
                    continue;
                }
                const { width, height, pitch } = event;
                const bytes = height * pitch * 4;
                if (bytes > bufferBytes) {
                    exports.LumoraRelease(buffer);
                    [buffer, bufferBytes] = [allocate(exports, bytes), bytes];
                }
                new Uint8Array(exports.memory.buffer, buffer, bytes).fill(0);
                new Uint8Array(exports.memory.buffer, record, 1028).set(event.record);
                plugin.DrawFrame(buffer, width, height, pitch, record);
                const shot = window.shots.find((s) => s.events === i + 1);
                if (!shot) {
                    continue;
                }
                const words = new Uint32Array(exports.memory.buffer, buffer, height * pitch);
                const result = { mismatches: 0, first: null, litUpper: 0, litLower: 0 };
                for (let y = 0; y < height; ++y) {
                    for (let x = 0; x < width; ++x) {
                        const p = words[y * pitch + x];
                        const at = 4 * (y * width + x);
                        const drawn = [p >>> 16, (p >>> 8) & 0xff, p & 0xff];
                        const shown = [...shot.pixels.subarray(at, at + 3)];
                        if (drawn.some((c, k) => c !== shown[k])) {
                            ++result.mismatches;
                            result.first ??= { x, y, drawn, shown };
                        }
                        if (p !== 0) {
                            ++result[y < height / 2 ? 'litUpper' : 'litLower'];
                        }
                    }
                }
                results.push(result);
            }
            return results;
        });
        assert.equal(replayed.length, 3, 'each canvas taken was replayed');
        for (const result of replayed) {
            assert.equal(result.mismatches, 0, JSON.stringify(result));
            assert.ok(result.litUpper > 100 && result.litLower > 100, JSON.stringify(result));
        }
        await page.screenshot({ path: `${Shots}/ramp-square.png` });
        assert.deepEqual(seen, { errors: [], thrown: [] });
        await page.close();
    });

    test('a song opened or dropped while the module still loads is kept and plays', async () => {
        const ways = {
            opened: (page) => page.setInputFiles('#file', tone),
            dropped: (page) =>
                page.evaluate(
                    (bytes) => {
                        const transfer = new DataTransfer();
                        const file = new File([new Uint8Array(bytes)], 'mono.wav', {
                            type: 'audio/wav',
                        });
                        transfer.items.add(file);
                        document.dispatchEvent(
                            new DragEvent('drop', { dataTransfer: transfer, cancelable: true }),
                        );
                    },
                    [...readFileSync(mono)],
                ),
        };
        for (const [way, give] of Object.entries(ways)) {
            const page = await browser.newPage({ viewport: Viewport });
            const seen = watch(page);
            let release;
            const held = new Promise((resolve) => (release = resolve));
            await page.route('**/lumora.wasm', async (route) => {
                await held;
                await route.continue();
            });
            await page.goto(server.address, { waitUntil: 'domcontentloaded' });
            await give(page);
            release();
            const name = way === 'opened' ? 'tone.wav' : 'mono.wav';
            await page.waitForFunction(
                (name) => (document.body.dataset.source || '').startsWith(name),
                name,
            );
            assert.deepEqual(seen, { errors: [], thrown: [] }, way);
            await page.close();
        }
    });

    test('axe finds no violation: the first screen, a song playing, the Video panel', async () => {
        const { page, seen } = await openPlayer(browser, server.address);
        await page.addScriptTag({ path: 'web/node_modules/axe-core/axe.min.js' });
        const violations = async (state) => {
            const { violations: found } = await page.evaluate(() => window.axe.run());
            const said = found.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target)}`);
            assert.deepEqual(said, [], state);
        };
        await violations('the first screen');
        await openFile(page, tone);
        await violations('a song playing');
        await clickTool(page, '#look-button');
        await page.waitForSelector('#look-panel', { state: 'visible' });
        await violations('the Video panel open');
        assert.deepEqual(seen, { errors: [], thrown: [] });
        await page.close();
    });

    test('no layout shift, the media library with Save video, a phone in two rows', async () => {
        const page = await browser.newPage({ viewport: Viewport });
        const fetched = [];
        page.on('request', (request) => fetched.push(request.url()));
        await page.goto(server.address);
        await framesLater(page, 3);
        const shift = await page.evaluate(
            () =>
                new Promise((resolve) => {
                    new PerformanceObserver((list) => {
                        const shifts = list.getEntries().filter((entry) => !entry.hadRecentInput);
                        resolve(shifts.reduce((sum, entry) => sum + entry.value, 0));
                    }).observe({ type: 'layout-shift', buffered: true });
                    setTimeout(() => resolve(0), 500);
                }),
        );
        assert.ok(shift < 0.1, `the layout shifts by ${shift}`);
        const library = () => fetched.filter((url) => url.endsWith('/mediabunny.js'));
        assert.deepEqual(library(), [], 'the media library before Save video');
        await clickTool(page, '#save-video-button');
        await page.waitForSelector('#message', { state: 'visible' });
        assert.equal(library().length, 1, 'the media library once Save video is pressed');
        await page.close();

        const phone = await browser.newPage({ viewport: { width: 390, height: 844 } });
        await phone.goto(server.address);
        await framesLater(phone, 2);
        await phone.keyboard.press('h');
        const layout = await phone.evaluate(() => {
            const toolbar = document.getElementById('toolbar');
            // A row starts at each control whose middle is below the last row's.
            const middles = [...toolbar.children]
                .filter((child) => child.offsetParent !== null)
                .map((child) => {
                    const { top, bottom } = child.getBoundingClientRect();
                    return (top + bottom) / 2;
                });
            const rows = middles.filter((middle, n) => n === 0 || middle > middles[n - 1] + 8);
            const help = document.getElementById('help').getBoundingClientRect();
            return {
                rows: rows.length,
                toolbarBottom: toolbar.getBoundingClientRect().bottom,
                help: [help.top, help.bottom, help.left, help.right],
            };
        });
        await phone.screenshot({ path: `${Shots}/phone-help.png` });
        assert.ok(layout.rows <= 2, `the toolbar takes ${layout.rows} rows on a phone`);
        const [top, bottom, left, right] = layout.help;
        assert.ok(
            top >= layout.toolbarBottom,
            `the toolbar covers the help: ${JSON.stringify(layout)}`,
        );
        assert.ok(bottom <= 844 && left >= 0 && right <= 390, `the help: ${layout.help}`);
        await phone.close();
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
            ['t', (s) => s.programme === 'palette'],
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
        await clickTool(page, '#pause-button');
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
        // The first screen's hint, which names the toolbar's buttons, goes and comes with it.
        await page.mouse.move(400, 400);
        await page.waitForSelector('#toolbar.hidden', { state: 'attached', timeout: 5000 });
        assert.equal(await page.isVisible('#hint'), false, 'the hint without the toolbar');
        await page.mouse.move(200, 300);
        await page.waitForSelector('#toolbar:not(.hidden)', { state: 'attached' });
        assert.equal(await page.isVisible('#hint'), true, 'the hint with the toolbar');
        assert.deepEqual(seen, { errors: [], thrown: [] });
        await page.close();
    });

    test("the keyboard reaches every control and leaves the fields' keys alone", async () => {
        const { page, seen } = await openPlayer(browser, server.address);
        await checkKeyboard(page);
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
        await clickTool(page, '#listen');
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
            await clickTool(page, '#listen');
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
