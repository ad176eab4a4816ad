import { launchChromium, launchFirefox, startServer } from './browser.mjs';
const server = await startServer();
for (const which of ['chromium', 'firefox']) {
    const b = which === 'chromium' ? await launchChromium() : await launchFirefox();
    const p = await b.newPage();
    await p.goto(server.address + '?selftest');
    const r = await p.evaluate(async () => {
        const w = 1280,
            h = 720;
        const bytes = new Uint8Array(w * h * 4);
        for (let i = 0; i < bytes.length; i += 7) bytes[i] = 200;
        const out = {};
        let t = performance.now();
        for (let i = 0; i < 50; ++i) {
            const f = new VideoFrame(bytes, {
                format: 'RGBA',
                codedWidth: w,
                codedHeight: h,
                timestamp: i,
            });
            f.close();
        }
        out.rgbaFrame = (performance.now() - t) / 50;
        const c = new OffscreenCanvas(w, h);
        const g = c.getContext('2d');
        const img = new ImageData(new Uint8ClampedArray(bytes.buffer), w, h);
        t = performance.now();
        for (let i = 0; i < 50; ++i) {
            g.putImageData(img, 0, 0);
            const f = new VideoFrame(c, { timestamp: i });
            f.close();
        }
        out.canvasFrame = (performance.now() - t) / 50;
        t = performance.now();
        for (let i = 0; i < 50; ++i) {
            const f = new VideoFrame(bytes, {
                format: 'RGBX',
                codedWidth: w,
                codedHeight: h,
                timestamp: i,
            });
            f.close();
        }
        out.rgbxFrame = (performance.now() - t) / 50;
        // I420 conversion in JS? just measure frame from I420 buffer
        const yuv = new Uint8Array((w * h * 3) / 2);
        t = performance.now();
        for (let i = 0; i < 50; ++i) {
            const f = new VideoFrame(yuv, {
                format: 'I420',
                codedWidth: w,
                codedHeight: h,
                timestamp: i,
            });
            f.close();
        }
        out.i420Frame = (performance.now() - t) / 50;
        // encode timing
        for (const fmt of ['RGBA', 'I420']) {
            const enc = new VideoEncoder({
                output: () => {},
                error: (e) => {
                    out.err = String(e);
                },
            });
            enc.configure({
                codec: 'avc1.420034',
                width: w,
                height: h,
                bitrate: 3e6,
                framerate: 30,
                avc: { format: 'avc' },
            });
            t = performance.now();
            for (let i = 0; i < 60; ++i) {
                const f =
                    fmt === 'RGBA'
                        ? new VideoFrame(bytes, {
                              format: 'RGBA',
                              codedWidth: w,
                              codedHeight: h,
                              timestamp: i * 33333,
                          })
                        : new VideoFrame(yuv, {
                              format: 'I420',
                              codedWidth: w,
                              codedHeight: h,
                              timestamp: i * 33333,
                          });
                enc.encode(f);
                f.close();
            }
            await enc.flush();
            out['encode60_' + fmt] = performance.now() - t;
            enc.close();
        }
        return out;
    });
    console.log(which, JSON.stringify(r));
    await b.close();
}
await server.stop();
