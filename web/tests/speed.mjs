// speed.mjs: the page's cost per frame in headless chromium at 1920x1080, in self-test mode:
// the median time of DrawFrame together with the ImageData upload (RGBA conversion and
// putImageData), over FRAMES frames of the cycling programme.
//
//     node web/tests/speed.mjs [FRAMES]      (after make web; make bench-web does both)
import { launchChromium, startServer } from './browser.mjs';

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
} finally {
    await browser.close();
    await server.stop();
}
