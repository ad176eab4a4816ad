// speed.mjs: the page's cost per frame in headless chromium at 1920x1080, in self-test mode:
// the median time of DrawFrame together with the ImageData upload (RGBA conversion and
// putImageData), over FRAMES frames of the cycling programme. Then Save video of a 20-second
// song (noise on the left, a tone on the right) at 1280x720 and 30 fps in chromium and in
// Firefox ESR side by side (goals: at most 5 s and 8 s), and at 1920x1080 and 60 fps: the whole
// save, and its parts: drawing (trail, DrawFrame, the conversion to yuv420p, the VideoFrame),
// decoding the song, and waiting for the encoders (their share).
//
//     node web/tests/speed.mjs [FRAMES]      (after make web; make bench-web does both)
import { mkdirSync } from 'node:fs';
import { resolve } from 'node:path';

import { launchChromium, launchFirefox, startServer, startSoundServer } from './browser.mjs';
import { writeSong } from './song-file.mjs';

const SaveGoalSeconds = { chromium: 5, firefox: 8 };
const LongSongMinutes = 30;

// Save video of song with the look in query, as a user presses it; the page's own figures and
// the tab's largest JavaScript heap meanwhile (chromium's own count, every quarter second).
async function timeSave(browser, address, song, query) {
    const page = await browser.newPage({ viewport: { width: 800, height: 450 } });
    await page.goto(`${address}?${query}`);
    await page.waitForFunction(() => Number(document.body.dataset.frames) > 1);
    await page.setInputFiles('#file', song);
    const devtools = await page.context().newCDPSession(page);
    await devtools.send('Performance.enable');
    let heap = 0;
    let sampling = true;
    const sample = (async () => {
        while (sampling) {
            const { metrics } = await devtools.send('Performance.getMetrics');
            heap = Math.max(heap, metrics.find((m) => m.name === 'JSHeapUsedSize').value);
            await new Promise((resolve) => setTimeout(resolve, 250));
        }
    })();
    const download = page.waitForEvent('download', { timeout: 1200000 });
    await page.mouse.move(1, 1);
    await page.mouse.move(2, 2);
    await page.getByRole('button', { name: 'Save video' }).click();
    await download;
    sampling = false;
    await sample;
    const saved = await page.evaluate(() => window.lumoraSaved);
    await page.close();
    return { ...saved, heap };
}

// The same in Firefox (puppeteer-core): the page's own figures.
async function timeSaveFirefox(browser, address, song, query) {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 450 });
    await page.goto(`${address}?${query}`);
    await page.waitForFunction(() => Number(document.body.dataset.frames) > 1);
    await (await page.$('#file')).uploadFile(song);
    await page.mouse.move(1, 1);
    await page.mouse.move(2, 2);
    await page.click('#save-video-button');
    await page.waitForFunction(
        () => !['running', undefined].includes(document.body.dataset.saving),
        { timeout: 1200000, polling: 100 },
    );
    const saved = await page.evaluate(() => window.lumoraSaved);
    await page.close();
    return saved;
}

function printSave(browserName, s, goal) {
    const part = (seconds) =>
        `${seconds.toFixed(2)} s (${((100 * seconds) / s.seconds).toFixed(0)}%)`;
    console.log(
        `bench-web: ${browserName}: Save video of a 20 s song, ${s.width}x${s.height}, ` +
            `${s.frames} frames (${s.video}, ${s.audio}): ${s.seconds.toFixed(2)} s, ` +
            `${(s.frames / s.seconds).toFixed(0)} frames/s`,
    );
    console.log(
        `bench-web:   drawing ${part(s.drawSeconds)}, decoding ${part(s.decodeSeconds)}, ` +
            `waiting for the encoders ${part(s.encoderWaitSeconds)}`,
    );
    if (goal && s.seconds > goal) {
        console.log(`bench-web: over the goal of ${goal} s`);
    }
}

const frames = Number(process.argv[2] || 1200);
const server = await startServer();
const browser = await launchChromium();
try {
    const page = await browser.newPage({
        viewport: { width: 1920, height: 1080 },
        deviceScaleFactor: 1,
    });
    await page.goto(`${server.address}?selftest&speed=${frames}`);
    await page.waitForFunction(() => window.lumoraSpeed, null, { timeout: 300000 });
    const title = await page.title();
    const speed = await page.evaluate(() => window.lumoraSpeed);
    const ms = (value) => `${value.toFixed(3)} ms`;
    console.log(`bench-web: ${speed.width}x${speed.height}, ${speed.frames} frames, ${title}`);
    console.log(
        `bench-web: median DrawFrame + ImageData upload per frame: ${ms(speed.medianMilliseconds)}`,
    );
    console.log(
        `bench-web:   DrawFrame ${ms(speed.drawMedianMilliseconds)}, upload ${ms(speed.uploadMedianMilliseconds)} (medians)`,
    );
    console.log(
        `bench-web:   apart: clearing the buffer before the frame ${ms(speed.clearMedianMilliseconds)} (median)`,
    );
    if (!speed.timerResolutionIsolated) {
        console.log('bench-web: the page was not cross-origin isolated: timer steps are coarse');
    }
    if (title !== 'selftest passed') {
        process.exitCode = 1;
    }
    await page.close();

    mkdirSync('build/web-test', { recursive: true });
    const song = resolve('build/web-test/bench-20s.wav');
    writeSong(song, 20, 44100, 2);
    // 720p30 in both browsers, one after the other on the same machine.
    const sound = await startSoundServer();
    try {
        const firefox = await launchFirefox({ pulseServer: sound.pulseServer });
        try {
            const query = 'size=720p&fps=30';
            printSave(
                'chromium',
                await timeSave(browser, server.address, song, query),
                SaveGoalSeconds.chromium,
            );
            printSave(
                'Firefox',
                await timeSaveFirefox(firefox, server.address, song, query),
                SaveGoalSeconds.firefox,
            );
        } finally {
            await firefox.close();
        }
    } finally {
        sound.stop();
    }
    printSave('chromium', await timeSave(browser, server.address, song, 'size=1080p&fps=60'));
    // A long song, small and slow pictures: what the tab holds is the sound's part.
    const long = resolve('build/web-test/bench-long.wav');
    writeSong(long, LongSongMinutes * 60, 44100, 2);
    const s = await timeSave(browser, server.address, long, 'size=160x120&fps=5');
    const mb = (bytes) => `${(bytes / 1e6).toFixed(0)} MB`;
    console.log(
        `bench-web: Save video of a ${LongSongMinutes}-minute song (a ${mb(
            LongSongMinutes * 60 * 44100 * 4,
        )} WAV), 160x120, 5 fps: ${s.seconds.toFixed(1)} s, the tab's JavaScript heap at most ` +
            `${mb(s.heap)}, the video ${mb(s.bytes)}`,
    );
} finally {
    await browser.close();
    await server.stop();
}
