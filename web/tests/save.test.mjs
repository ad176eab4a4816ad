// Save video in Debian's chromium, headless: a WAV and a FLAC are saved through the page as a
// user does (open, Save video, take the download), as MP4 and (with H.264 hidden) as WebM; ffprobe finds the asked size, the frame count
// `lumora render` draws and the song's sound, decoded and aligned with the song: in step with the
// first picture, every sample of it there; and the SHA-256 of every frame the page handed its
// encoder (?tap, web/src/tap.js) equals that of the same frame of `lumora render` with the same
// options (its PNG frames as RGBA, through ffmpeg's framehash). A named size, a title from the
// tags and the cover art are checked in the saved picture; Cancel, a file that is not sound and
// a browser without VideoEncoder each give one line and no download.
//
//     node --test web/tests/save.test.mjs     (after make web and lumora; make test-web)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchChromium, startServer } from './browser.mjs';
import { writeBursts, writeSong } from './song-file.mjs';
import {
    checkBurstsInStep,
    checkSavedVideo,
    countPageEncoders,
    Lumora,
    probe,
    renderDigests,
    run,
    saveCases,
    Shots,
} from './video-checks.mjs';

// One decoded frame of a video as rows of [r, g, b].
function frameRgb(path, index, width, height) {
    const raw = execFileSync(
        'ffmpeg',
        [
            '-v',
            'error',
            '-i',
            path,
            '-vf',
            `select=eq(n\\,${index})`,
            '-frames:v',
            '1',
            '-f',
            'rawvideo',
            '-pix_fmt',
            'rgb24',
            '-',
        ],
        { maxBuffer: 1 << 28 },
    );
    assert.equal(raw.length, width * height * 3);
    return (x, y) => [...raw.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)];
}

// A page with the look in its address, its messages and downloads watched, a song opened.
async function openWith(browser, address, query, song, prepare) {
    const page = await browser.newPage({ viewport: { width: 800, height: 450 } });
    await prepare?.(page);
    const seen = { errors: [], thrown: [], downloads: [] };
    page.on('console', (m) => m.type() === 'error' && seen.errors.push(m.text()));
    page.on('pageerror', (error) => seen.thrown.push(error.message));
    page.on('download', (download) => seen.downloads.push(download));
    await page.goto(`${address}?tap&${query}`);
    await page.waitForFunction(() => Number(document.body.dataset.frames) > 1);
    if (song) {
        await page.setInputFiles('#file', song);
    }
    return { page, seen };
}

// A toolbar button pressed as a user does: the pointer moves onto the toolbar first, which shows
// it again if it hid while the pointer was still.
async function pressTool(page, name) {
    await page.mouse.move(1, 1);
    await page.mouse.move(2, 2);
    await page.waitForSelector('#toolbar:not(.hidden)', { state: 'attached' });
    await page.getByRole('button', { name }).click();
}

// Every reading of the save's progress bar from now on, into window.progressReadings: its value,
// its end, and the text it gives assistive technology.
async function watchProgress(page) {
    await page.evaluate(() => {
        const bar = document.getElementById('save-progress');
        window.progressReadings = [];
        const read = () =>
            window.progressReadings.push([bar.value, bar.max, bar.getAttribute('aria-valuetext')]);
        const attributeFilter = ['value', 'max', 'aria-valuetext'];
        new MutationObserver(read).observe(bar, { attributes: true, attributeFilter });
    });
}

// A browser whose encoders offer no H.264, as where the page saves WebM (VP9).
function withoutH264(page) {
    return page.addInitScript(() => {
        const offered = VideoEncoder.isConfigSupported.bind(VideoEncoder);
        VideoEncoder.isConfigSupported = (config) =>
            config.codec.startsWith('avc1')
                ? Promise.resolve({ supported: false, config })
                : offered(config);
    });
}

// Save video as a user presses it, and the download it gives.
async function saveVideo(page, name) {
    const download = page.waitForEvent('download', { timeout: 180000 });
    await pressTool(page, 'Save video');
    const file = await download;
    assert.equal(file.suggestedFilename(), name);
    const path = resolve(Shots, name);
    await file.saveAs(path);
    return path;
}

// The one line the page shows, once it shows one.
async function oneLine(page) {
    await page.waitForSelector('#message', { state: 'visible', timeout: 120000 });
    const text = await page.textContent('#message');
    assert.ok(text.length > 0 && !text.includes('\n'), `one line: ${text}`);
    return text;
}

describe('Save video in chromium', () => {
    let server;
    let browser;
    const wav = resolve(Shots, 'noise and tone.wav');
    const flac = resolve(Shots, 'mono-48k.flac');
    const covered = resolve(Shots, 'covered.flac');
    const notSound = resolve(Shots, 'notes.txt');

    before(async () => {
        mkdirSync(Shots, { recursive: true });
        writeSong(wav, 2.5, 44100, 2);
        const mono = resolve(Shots, 'mono-48k.wav');
        writeSong(mono, 1.5, 48000, 1);
        run('ffmpeg', ['-v', 'error', '-y', '-i', mono, '-c:a', 'flac', flac]);
        // A quiet song with a title tag and an orange-red cover.
        const cover = resolve(Shots, 'cover.png');
        run('ffmpeg', [
            '-v',
            'error',
            '-y',
            '-f',
            'lavfi',
            '-i',
            'color=c=0xc03020:s=64x64',
            '-frames:v',
            '1',
            cover,
        ]);
        run('ffmpeg', [
            '-v',
            'error',
            '-y',
            '-f',
            'lavfi',
            '-i',
            'sine=f=220:d=1:sample_rate=44100',
            '-i',
            cover,
            '-map',
            '0',
            '-map',
            '1',
            '-af',
            'volume=0.05',
            '-c:a',
            'flac',
            '-disposition:v',
            'attached_pic',
            '-metadata',
            'title=Cover Song',
            covered,
        ]);
        writeFileSync(notSound, 'These are notes, not a song.\n');
        server = await startServer();
        browser = await launchChromium();
    });

    after(async () => {
        await browser?.close();
        await server?.stop();
    });

    const cases = [
        ...saveCases(wav, flac),
        {
            song: wav,
            name: 'noise and tone.webm',
            query: 'size=160x90&fps=25',
            options: ['--size', '160x90', '--fps', '25'],
            size: [160, 90],
            seconds: 2.5,
            prepare: withoutH264,
        },
    ];
    for (const c of cases) {
        test(`${c.name}: the asked size, render's frames and the song's sound`, async () => {
            const { page, seen } = await openWith(
                browser,
                server.address,
                c.query,
                c.song,
                c.prepare,
            );
            await watchProgress(page);
            const path = await saveVideo(page, c.name);
            const native = renderDigests(c.song, c.options);
            // The bar rises to its end, 100 %, once every frame is drawn.
            const readings = await page.evaluate(() => window.progressReadings);
            const rises = readings.every(([done], i) => i === 0 || done >= readings[i - 1][0]);
            assert.ok(rises, `the bar goes back: ${JSON.stringify(readings)}`);
            const [done, most, said] = readings.at(-1);
            assert.deepEqual(
                [done, most],
                [native.length, native.length],
                `the bar's last: ${said}`,
            );
            assert.match(said, /^100%/);
            const saved = await page.evaluate(() => window.lumoraSaveTap.digests);
            checkSavedVideo(path, c, native, saved);
            assert.equal(await page.evaluate(() => document.body.dataset.saving), 'done');
            assert.deepEqual([seen.errors, seen.thrown], [[], []]);
            await page.close();
        });
    }

    test("bursts play with their pictures, as in render's own MP4", async (t) => {
        const bursts = resolve(Shots, 'bursts.wav');
        writeBursts(bursts, 3, 48000);
        const rendered = resolve(Shots, 'bursts-render.mp4');
        const look = ['--size', '320x240', '--fps', '30'];
        run(Lumora, ['render', bursts, '-o', rendered, '-y', ...look]);
        t.diagnostic(checkBurstsInStep(rendered));
        const { page, seen } = await openWith(
            browser,
            server.address,
            'size=320x240&fps=30',
            bursts,
            (page) => page.addInitScript(countPageEncoders),
        );
        t.diagnostic(checkBurstsInStep(await saveVideo(page, 'bursts.mp4'), bursts, look));
        // Drawn and encoded in a worker: the page made no encoder.
        const where = await page.evaluate(() => [window.lumoraSaved.inWorker, window.pageEncoders]);
        assert.deepEqual(where, [true, 0], 'the save in a worker, no encoder on the page');
        assert.deepEqual([seen.errors, seen.thrown], [[], []]);
        await page.close();
    });

    test('a named size, the title from the tags drawn, the cover art under the traces', async () => {
        // The size and the background from the address, the title from the Video panel.
        const query = 'size=720p&fps=10&background=cover';
        const { page, seen } = await openWith(browser, server.address, query, covered);
        await pressTool(page, 'Video…');
        assert.equal(await page.inputValue('#look-panel input[name=size]'), '720p');
        await page.fill('#look-panel input[name=title]', 'auto');
        await page.press('#look-panel input[name=title]', 'Enter');
        assert.match(await page.evaluate(() => location.search), /title=auto/);
        await page.screenshot({ path: `${Shots}/video-panel.png` });
        const path = await saveVideo(page, 'covered.mp4');
        const { video } = probe(path);
        assert.deepEqual([video.width, video.height], [1280, 720]);
        assert.equal(Number(video.nb_read_packets), 10);
        const at = frameRgb(path, 5, 1280, 720);
        const near = (rgb, want) => rgb.every((v, i) => Math.abs(v - want[i]) < 24);
        assert.ok(near(at(1200, 60), [0xc0, 0x30, 0x20]), `the cover: ${at(1200, 60)}`);
        // The title's letters, white, in the bottom-left corner, and nowhere in the top right.
        const white = (x0, y0, x1, y1) => {
            let count = 0;
            for (let y = y0; y < y1; ++y) {
                for (let x = x0; x < x1; ++x) {
                    count += at(x, y).every((v) => v > 220) ? 1 : 0;
                }
            }
            return count;
        };
        assert.ok(white(20, 620, 400, 700) > 200, `title pixels: ${white(20, 620, 400, 700)}`);
        assert.equal(white(880, 20, 1260, 100), 0);
        assert.deepEqual([seen.errors, seen.thrown], [[], []]);
        await page.close();
    });

    test('Cancel, a file that is not sound, no VideoEncoder: one line each, no download', async () => {
        const long = resolve(Shots, 'long.wav');
        writeSong(long, 30, 44100, 2);
        const cases = [
            {
                what: 'cancel',
                song: long,
                query: 'size=640x360&fps=60',
                act: async (page) => {
                    await pressTool(page, 'Save video');
                    await page.waitForSelector('#saving', { state: 'visible' });
                    assert.ok(await page.getByRole('progressbar').isVisible());
                    assert.match(await page.textContent('#save-left'), /left|starting/);
                    // The live show goes on meanwhile.
                    const drawn = await page.evaluate(() => Number(document.body.dataset.frames));
                    await page.waitForFunction(
                        (before) => Number(document.body.dataset.frames) > before + 2,
                        drawn,
                    );
                    assert.equal(
                        await page.evaluate(() => document.body.dataset.saving),
                        'running',
                    );
                    await page.getByRole('button', { name: 'Cancel' }).click();
                },
                says: 'cancelled',
            },
            {
                what: 'not sound',
                song: notSound,
                act: (page) => pressTool(page, 'Save video'),
                says: 'notes.txt is not a sound file',
            },
            {
                what: 'no VideoEncoder',
                song: wav,
                before: (page) => page.addInitScript(() => delete window.VideoEncoder),
                act: (page) => pressTool(page, 'Save video'),
                says: 'needs WebCodecs (VideoEncoder)',
            },
        ];
        for (const c of cases) {
            const page = await browser.newPage({ viewport: { width: 800, height: 450 } });
            const downloads = [];
            page.on('download', (download) => downloads.push(download));
            await c.before?.(page);
            await page.goto(`${server.address}?${c.query || 'size=320x240'}`);
            await page.waitForFunction(() => Number(document.body.dataset.frames) > 1);
            await page.setInputFiles('#file', c.song);
            await page.waitForTimeout(300);
            await page.evaluate(() => (document.getElementById('message').hidden = true));
            await c.act(page);
            const line = await oneLine(page);
            assert.ok(line.includes(c.says), `${c.what}: ${line}`);
            await page.waitForFunction(() => document.body.dataset.saving !== 'running');
            await page.waitForTimeout(500);
            assert.equal(downloads.length, 0, `${c.what}: nothing downloaded`);
            await page.close();
        }
    });
});
