// The page in Debian's Firefox ESR, headless, driven over WebDriver BiDi by puppeteer-core, served
// by the repo's own server: its self-test gives the native module's digests; the keyboard reaches
// every control and leaves the fields' keys alone (keyboard.mjs); a WAV and a FLAC saved through
// the page as a user saves them have the asked size, render's frame count and frames, and their
// sound in step with the first picture (video-checks.mjs, as in chromium); after one visit the
// page loads with its server gone, draws and saves. Where Firefox cannot start, the tests are
// skipped with the reason, and in CI (CI=true) they fail.
//
//     node --test web/tests/firefox.test.mjs     (after make web and lumora; make test-web)
import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startFirefox, startServer, startSoundServer } from './browser.mjs';
import { checkKeyboard, until } from './keyboard.mjs';
import { writeBursts, writeSong } from './song-file.mjs';
import {
    checkBurstsInStep,
    checkSavedVideo,
    countPageEncoders,
    renderDigests,
    run,
    checkOfflineSave,
    saveCases,
    Shots,
} from './video-checks.mjs';

const Viewport = { width: 800, height: 450 };

// What a page said in its console (errors) and what it threw.
function watch(page) {
    const seen = { errors: [], thrown: [] };
    page.on('console', (message) => message.type() === 'error' && seen.errors.push(message.text()));
    page.on('pageerror', (error) => seen.thrown.push(error.message));
    return seen;
}

async function openPage(browser, address, beforeScripts) {
    const page = await browser.newPage();
    await page.setViewport(Viewport);
    const seen = watch(page);
    if (beforeScripts) {
        await page.evaluateOnNewDocument(beforeScripts);
    }
    await page.goto(address);
    await until(page, () => Number(document.body.dataset.frames) > 1, null, 30000);
    return { page, seen };
}

// Waits for the download `name` to be whole in `folder` (Firefox writes NAME.part first).
async function downloaded(folder, name, timeout = 180000) {
    const path = join(folder, name);
    const end = Date.now() + timeout;
    while (!existsSync(path) || existsSync(`${path}.part`) || statSync(path).size === 0) {
        if (Date.now() > end) {
            throw new Error(`no ${name} downloaded; in the folder: ${readdirSync(folder)}`);
        }
        await new Promise((done) => setTimeout(done, 100));
    }
    return path;
}

// Save video pressed with the pointer, and the downloaded file; or the line the page said.
async function saveVideo(page, folder, name) {
    await page.mouse.move(1, 1);
    await page.mouse.move(2, 2);
    await page.click('#save-video-button');
    await until(
        page,
        () => !['running', undefined].includes(document.body.dataset.saving),
        null,
        180000,
    );
    const said = await page.evaluate(() => document.getElementById('message').textContent);
    assert.equal(said, '', 'the page said something');
    return downloaded(folder, name);
}

describe('the page in Firefox', () => {
    let server;
    let sound;
    let firefox;
    let folder;
    const wav = resolve(Shots, 'firefox noise and tone.wav');
    const flac = resolve(Shots, 'firefox-mono-48k.flac');

    before(async () => {
        mkdirSync(Shots, { recursive: true });
        // The saved videos stay for a look, as chromium's do.
        folder = resolve(Shots, 'firefox');
        rmSync(folder, { recursive: true, force: true });
        mkdirSync(folder);
        writeSong(wav, 2.5, 44100, 2);
        const mono = resolve(Shots, 'firefox-mono-48k.wav');
        writeSong(mono, 1.5, 48000, 1);
        run('ffmpeg', ['-v', 'error', '-y', '-i', mono, '-c:a', 'flac', flac]);
        server = await startServer();
        sound = await startSoundServer();
        firefox = await startFirefox({ downloads: folder, pulseServer: sound.pulseServer });
    });

    after(async () => {
        await firefox?.browser?.close();
        await server?.stop();
        sound?.stop();
    });

    test('the self-test draws every frame as the native module does', async (t) => {
        if (!firefox.browser) return t.skip(firefox.reason);
        const page = await firefox.browser.newPage();
        await page.goto(`${server.address}?selftest`);
        await until(page, () => document.title.startsWith('selftest '), null, 120000);
        const message = await page.evaluate(() => document.getElementById('message').textContent);
        assert.equal(await page.title(), 'selftest passed', message);
        await page.close();
    });

    test("the keyboard reaches every control and leaves the fields' keys alone", async (t) => {
        if (!firefox.browser) return t.skip(firefox.reason);
        const { page, seen } = await openPage(firefox.browser, server.address);
        await checkKeyboard(page);
        assert.deepEqual(seen, { errors: [], thrown: [] });
        await page.close();
    });

    const cases = saveCases(wav, flac);
    for (const c of cases) {
        test(`${c.name}: the asked size, render's frames and the song's sound`, async (t) => {
            if (!firefox.browser) return t.skip(firefox.reason);
            const { page, seen } = await openPage(
                firefox.browser,
                `${server.address}?tap&${c.query}`,
            );
            await (await page.$('#file')).uploadFile(c.song);
            await until(
                page,
                (name) => (document.body.dataset.source || '').startsWith(name),
                c.song.split('/').pop(),
            );
            const path = await saveVideo(page, folder, c.name);
            const saved = await page.evaluate(() => window.lumoraSaveTap.digests);
            checkSavedVideo(path, c, renderDigests(c.song, c.options), saved);
            assert.deepEqual(seen, { errors: [], thrown: [] });
            await page.close();
        });
    }

    test('bursts play with their pictures', async (t) => {
        if (!firefox.browser) return t.skip(firefox.reason);
        const bursts = resolve(Shots, 'firefox-bursts.wav');
        writeBursts(bursts, 3, 48000);
        const { page, seen } = await openPage(
            firefox.browser,
            `${server.address}?size=320x240&fps=30`,
            countPageEncoders,
        );
        await (await page.$('#file')).uploadFile(bursts);
        await until(page, () => (document.body.dataset.source || '').startsWith('firefox-bursts'));
        const saved = await saveVideo(page, folder, 'firefox-bursts.mp4');
        t.diagnostic(checkBurstsInStep(saved, bursts, ['--size', '320x240', '--fps', '30']));
        const where = await page.evaluate(() => [window.lumoraSaved.inWorker, window.pageEncoders]);
        assert.deepEqual(where, [true, 0], 'the save in a worker, no encoder on the page');
        assert.deepEqual(seen, { errors: [], thrown: [] });
        await page.close();
    });
});

describe('the page in Firefox without a sound output', () => {
    test('Demo says in one line that the sound does not start', async (t) => {
        const server = await startServer();
        let firefox;
        try {
            firefox = await startFirefox({});
            if (!firefox.browser) return t.skip(firefox.reason);
            const { page } = await openPage(firefox.browser, server.address);
            await page.click('#demo-button');
            await until(page, () => !document.getElementById('message').hidden, null, 20000);
            const line = await page.evaluate(() => document.getElementById('message').textContent);
            assert.match(line, /^The sound does not start: this browser finds no sound output\./);
        } finally {
            await firefox?.browser?.close();
            await server.stop();
        }
    });
});

describe('the page as an app in Firefox', () => {
    test('after one visit, with its server gone, it loads, draws and saves', async (t) => {
        const scratch = mkdtempSync(join(tmpdir(), 'lumora-firefox-app-'));
        const directory = join(scratch, 'page');
        const downloads = join(scratch, 'downloads');
        mkdirSync(downloads);
        cpSync('build/web', directory, { recursive: true });
        const server = await startServer(directory);
        const sound = await startSoundServer();
        let firefox;
        try {
            firefox = await startFirefox({ downloads, pulseServer: sound.pulseServer });
            if (!firefox.browser) return t.skip(firefox.reason);
            const { page } = await openPage(
                firefox.browser,
                `${server.address}?size=320x240&fps=10`,
            );
            await until(
                page,
                async () =>
                    Boolean(navigator.serviceWorker.controller) &&
                    (await caches.keys()).length === 1,
                null,
                30000,
            );
            await server.stop();
            await page.reload();
            await until(page, () => Number(document.body.dataset.frames) > 1, null, 30000);
            const gone = await page.evaluate(() =>
                fetch('not-in-the-page.txt').then(
                    () => 'answered',
                    () => 'failed',
                ),
            );
            assert.equal(gone, 'failed', 'the server is gone');
            const song = join(scratch, 'offline.wav');
            writeSong(song, 1, 44100, 2);
            await (await page.$('#file')).uploadFile(song);
            await until(page, () => (document.body.dataset.source || '').startsWith('offline.wav'));
            const path = await saveVideo(page, downloads, 'offline.mp4');
            checkOfflineSave(path);
        } finally {
            await firefox?.browser?.close();
            await server.stop();
            sound.stop();
            rmSync(scratch, { recursive: true, force: true });
        }
    });
});
