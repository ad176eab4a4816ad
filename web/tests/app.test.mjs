// The page as an installable app in Debian's chromium, headless: its manifest is one chromium
// accepts for installing, with icons of the sizes it names; after one visit the worker's cache
// holds every file of the built page, as the build's list names them, and the page loads from
// its service worker with the network gone, the module draws and Save video saves a song; a
// changed build replaces the cached page on the next visit. Each case serves its own copy of
// build/web, made as `make web` leaves it, to a chromium with a fresh profile of its own, so that
// no worker or cache carries over. Icons, screenshots and the saved video go to build/web-test/.
//
//     node --test web/tests/app.test.mjs        (after make web; make test-web does both)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
    cpSync,
    mkdirSync,
    mkdtempSync,
    readdirSync,
    readFileSync,
    rmSync,
    statSync,
    writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { launchChromiumProfile, startServer } from './browser.mjs';
import { wavFile } from './song-file.mjs';
import { checkOfflineSave } from './video-checks.mjs';

const Shots = 'build/web-test';

// Runs check(context, served) with a copy of the built page served on a free port (served:
// directory, address) and a chromium with a fresh profile; removes both afterwards.
async function withPageCopy(options, check) {
    mkdirSync(Shots, { recursive: true });
    const scratch = mkdtempSync(join(tmpdir(), 'lumora-app-'));
    const directory = join(scratch, 'page');
    cpSync('build/web', directory, { recursive: true });
    const server = await startServer(directory);
    let context;
    try {
        context = await launchChromiumProfile(join(scratch, 'profile'), options);
        await check(context, { directory, address: server.address });
    } finally {
        await context?.close();
        await server.stop();
        rmSync(scratch, { recursive: true, force: true });
    }
}

// Polls fn in the page for 30 s until it answers { done: true, value }; else says what was
// awaited and fn's last answer.
async function pollPage(page, what, fn, arg) {
    let answer;
    for (let tries = 0; tries < 300; ++tries) {
        answer = await page.evaluate(fn, arg);
        if (answer.done) {
            return answer.value;
        }
        await page.waitForTimeout(100);
    }
    throw new Error(`${what}; at last: ${JSON.stringify(answer.value)}`);
}

// A second of 16-bit stereo WAV at 44.1 kHz: a tone on each channel.
function toneWav() {
    const rate = 44100;
    const data = Buffer.alloc(rate * 4);
    for (let i = 0; i < rate; ++i) {
        data.writeInt16LE(Math.round(12000 * Math.sin((2 * Math.PI * 220 * i) / rate)), 4 * i);
        data.writeInt16LE(Math.round(9000 * Math.sin((2 * Math.PI * 330 * i) / rate)), 4 * i + 2);
    }
    return wavFile(rate, 2, data);
}

// A PNG's width and height (its IHDR), or null when the bytes are not a PNG.
function pngSize(bytes) {
    const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
    if (
        !signature.every((byte, i) => bytes[i] === byte) ||
        bytes.toString('latin1', 12, 16) !== 'IHDR'
    ) {
        return null;
    }
    return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

// Waits until the page is controlled by a service worker and its cache is the only one other
// than `previous`: answers that cache's name.
async function waitForOneCache(page, previous = null) {
    return pollPage(
        page,
        `a service worker in control and one cache other than ${previous}`,
        async (previous) => {
            const names = await caches.keys();
            const controlled = Boolean(navigator.serviceWorker.controller);
            const done = controlled && names.length === 1 && names[0] !== previous;
            return { done, value: done ? names[0] : { controlled, names } };
        },
        previous,
    );
}

// What the offline page is made of, three ways, each a sorted list of paths under the page's
// address ("./" for the page itself): the keys of the worker's cache, the build's list
// (page-files.json), and the files of the served folder but for that list and the worker, which
// the browser keeps itself.
async function offlineFiles(page, served, cacheName) {
    const keys = await page.evaluate(async (name) => {
        const cache = await caches.open(name);
        return (await cache.keys()).map((request) => request.url);
    }, cacheName);
    const relative = (url) => (url === served.address ? './' : url.slice(served.address.length));
    const outside = keys.filter((url) => !url.startsWith(served.address));
    assert.deepEqual(outside, [], "the cache holds only the page's own files");
    const folder = readdirSync(served.directory, { recursive: true })
        .filter((name) => statSync(join(served.directory, name)).isFile())
        .filter((name) => !['page-files.json', 'sw.js'].includes(name));
    const list = JSON.parse(readFileSync(join(served.directory, 'page-files.json'), 'utf8'));
    const sorted = (paths) => [...paths].sort();
    return {
        cache: sorted(keys.map(relative)),
        list: sorted(list),
        folder: sorted(['./', ...folder]),
    };
}

// Reloads the page with the network gone; answers the URLs that came from elsewhere than the
// service worker, and those that failed.
async function reloadOffline(context, page) {
    await context.setOffline(true);
    const offline = { fromNetwork: [], failed: [] };
    page.on('response', (response) => {
        if (!response.fromServiceWorker()) {
            offline.fromNetwork.push(response.url());
        }
    });
    page.on('requestfailed', (request) => offline.failed.push(request.url()));
    await page.reload();
    return offline;
}

async function framesLater(page, count) {
    const start = Number(await page.evaluate(() => document.body.dataset.frames || 0));
    await page.waitForFunction(
        (target) => Number(document.body.dataset.frames) >= target,
        start + count,
    );
}

describe('the page as an app in chromium', () => {
    test('its manifest makes it installable, with icons of the sizes it names', async () => {
        await withPageCopy({}, async (context, served) => {
            const page = await context.newPage();
            await page.goto(served.address);
            await waitForOneCache(page);

            const href = await page.getAttribute('link[rel=manifest]', 'href');
            const manifestUrl = new URL(href, served.address);
            const response = await fetch(manifestUrl);
            assert.equal(response.headers.get('content-type'), 'application/manifest+json');
            const manifest = await response.json();
            assert.equal(manifest.name, 'Lumora');
            assert.equal(manifest.short_name, 'Lumora');
            assert.equal(manifest.display, 'standalone');
            assert.equal(new URL(manifest.start_url, manifestUrl).href, served.address);
            assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
            assert.match(manifest.background_color, /^#[0-9a-f]{6}$/);

            const sizes = [];
            for (const icon of manifest.icons) {
                const url = new URL(icon.src, manifestUrl);
                const fetched = await fetch(url);
                assert.equal(fetched.status, 200, `${url}`);
                assert.equal(fetched.headers.get('content-type'), icon.type);
                const bytes = Buffer.from(await fetched.arrayBuffer());
                assert.equal(pngSize(bytes), icon.sizes, `${icon.src} is a PNG of its size`);
                sizes.push(icon.sizes);
                writeFileSync(`${Shots}/icon-${icon.sizes}.png`, bytes);
            }
            assert.deepEqual(sizes.sort(), ['192x192', '512x512']);

            // Chromium's own reading: the manifest parses cleanly and nothing stops installing.
            const devtools = await context.newCDPSession(page);
            const { errors } = await devtools.send('Page.getAppManifest');
            assert.deepEqual(errors, []);
            const { installabilityErrors } = await devtools.send('Page.getInstallabilityErrors');
            assert.deepEqual(installabilityErrors, []);
        });
    });

    test('after one visit, offline, it loads from its service worker, draws and saves', async () => {
        const viewport = { width: 640, height: 360 };
        await withPageCopy({ viewport }, async (context, served) => {
            const page = await context.newPage();
            await page.goto(`${served.address}?size=320x240&fps=10`);
            await framesLater(page, 2);
            const cacheName = await waitForOneCache(page);
            // Every file of the built page is kept, the icons among them: the cache holds what
            // the build's list names, and the list names every file the build made.
            const kept = await offlineFiles(page, served, cacheName);
            assert.deepEqual(kept.cache, kept.list, 'the cache against page-files.json');
            assert.deepEqual(kept.list, kept.folder, 'page-files.json against the built files');
            const manifest = JSON.parse(
                readFileSync(join(served.directory, 'manifest.webmanifest'), 'utf8'),
            );
            const icons = manifest.icons.map((icon) => icon.src);
            assert.deepEqual(
                icons.filter((src) => !kept.cache.includes(src)),
                [],
                "the manifest's icons are kept",
            );

            const offline = await reloadOffline(context, page);
            await page.waitForFunction(
                () => document.body.dataset.frames || !document.getElementById('message').hidden,
            );
            assert.deepEqual(offline, { fromNetwork: [], failed: [] }, 'all from the worker');
            assert.equal(
                await page.isVisible('#message'),
                false,
                await page.textContent('#message'),
            );
            // The cached answers keep the server's headers: the page is still cross-origin
            // isolated, as the speed figure's precise timer needs.
            assert.equal(await page.evaluate(() => crossOriginIsolated), true);
            await framesLater(page, 2);
            const missing = await page.evaluate(() =>
                fetch('not-in-the-page.txt').then(
                    () => 'answered',
                    () => 'failed',
                ),
            );
            assert.equal(missing, 'failed', 'the network is gone');

            await page.click('#demo-button');
            await page.waitForFunction(() => document.body.dataset.source === 'the demo signal');
            // The module draws: the traces leave silence's flat lines.
            await page.waitForFunction(
                () => {
                    const canvas = document.getElementById('picture');
                    const { width, height } = canvas;
                    const { data } = canvas.getContext('2d').getImageData(0, 0, width, height);
                    const rows = new Set();
                    for (let i = 0; i < data.length; i += 4) {
                        if (data[i] | data[i + 1] | data[i + 2])
                            rows.add(Math.floor(i / 4 / width));
                    }
                    return rows.size > 40;
                },
                null,
                { timeout: 30000 },
            );
            await page.screenshot({ path: `${Shots}/offline-demo.png` });
            assert.equal(await page.isVisible('#message'), false);

            // A song saved as a video, with its sound, the network still gone.
            await page.setInputFiles('#file', {
                name: 'offline.wav',
                mimeType: 'audio/wav',
                buffer: toneWav(),
            });
            const saved = page.waitForEvent('download', { timeout: 120000 });
            const said = page.waitForSelector('#message', { state: 'visible', timeout: 120000 });
            await page.getByRole('button', { name: 'Save video' }).click();
            const download = await Promise.race([
                saved,
                said.then(async () => `the page said: ${await page.textContent('#message')}`),
            ]);
            assert.equal(typeof download, 'object', download);
            assert.equal(download.suggestedFilename(), 'offline.mp4');
            const path = join(Shots, 'offline.mp4');
            await download.saveAs(path);
            checkOfflineSave(path);
        });
    });

    test('a changed build replaces the cached page on the next visit', async () => {
        await withPageCopy({}, async (context, served) => {
            const page = await context.newPage();
            await page.goto(served.address);
            const first = await waitForOneCache(page);

            // The page changes and the build's last step runs again over it.
            const index = join(served.directory, 'index.html');
            const changed = readFileSync(index, 'utf8').replace(
                '<head>',
                '<head>\n<meta name="edition" content="second">',
            );
            writeFileSync(index, changed);
            execFileSync('node', ['web/tools/precache.mjs', served.directory]);

            await page.goto(served.address);
            const second = await waitForOneCache(page, first);
            const version = /"version": "(\w+)"/.exec(
                readFileSync(join(served.directory, 'sw.js'), 'utf8'),
            )[1];
            assert.equal(second, `lumora-${version}`);

            const offline = await reloadOffline(context, page);
            assert.deepEqual(offline, { fromNetwork: [], failed: [] });
            assert.equal(
                await page.getAttribute('meta[name=edition]', 'content'),
                'second',
                'offline, the page is the changed one',
            );
        });
    });
});
