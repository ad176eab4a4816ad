// video-checks.mjs: what the tests check in a video the page saved, in whichever browser saved
// it: ffprobe's streams, `lumora render`'s frames of the same song, and where the sound plays
// against the song and the first picture.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { basename, resolve } from 'node:path';

export const Shots = 'build/web-test';
export const Lumora = 'build/default/lumora';

export const run = (program, args) =>
    execFileSync(program, args, { encoding: 'utf8', maxBuffer: 1 << 28 });

// The SHA-256 of each frame `lumora render` draws, as RGBA, with the options given.
export function renderDigests(song, options) {
    // A folder of its own: the browsers' test files run at the same time.
    mkdirSync(Shots, { recursive: true });
    const frames = mkdtempSync(resolve(Shots, 'render-frames-'));
    run(Lumora, ['render', song, '-o', `${frames}/%05d.png`, ...options]);
    const count = readdirSync(frames).length;
    const lines = run('ffmpeg', [
        '-v',
        'error',
        '-i',
        `${frames}/%05d.png`,
        '-f',
        'framehash',
        '-hash',
        'sha256',
        '-pix_fmt',
        'rgba',
        '-',
    ]);
    const digests = lines
        .split('\n')
        .filter((line) => line && !line.startsWith('#'))
        .map((line) => line.split(',').pop().trim());
    rmSync(frames, { recursive: true, force: true });
    assert.equal(digests.length, count);
    return digests;
}

// A picture's (or a video's frame `index`) pixels as rgb24 bytes, decoded by ffmpeg.
function rgbOf(path, index = 0) {
    return execFileSync(
        'ffmpeg',
        [
            ...['-v', 'error', '-i', path, '-vf', `select=eq(n\\,${index})`, '-frames:v', '1'],
            ...['-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'],
        ],
        { maxBuffer: 1 << 28 },
    );
}

// How far a saved video's frame's colours are from that of render's MP4 of the same song and
// look: the mean difference of a channel over the pixels render lit (a trace), in levels of
// 255. Two encoders lose a little each (7 to 10 on the bursts); a wrong conversion to yuv420p is
// far off (U and V swapped: about 50).
function colourError(path, rendered, index) {
    const saved = rgbOf(path, index);
    const drawn = rgbOf(rendered, index);
    assert.equal(saved.length, drawn.length);
    let sum = 0;
    let count = 0;
    for (let i = 0; i < saved.length; i += 3) {
        const wanted = drawn.subarray(i, i + 3);
        if (Math.max(...wanted) > 96) {
            for (let c = 0; c < 3; ++c) {
                sum += Math.abs(saved[i + c] - wanted[c]);
            }
            count += 3;
        }
    }
    assert.ok(count > 300, `render's frame ${index} lights ${count / 3} pixels`);
    return sum / count;
}

// What ffprobe finds in a video: each stream's kind, codec, size, packets and duration.
export function probe(path) {
    const found = JSON.parse(
        run('ffprobe', [
            '-v',
            'error',
            '-count_packets',
            '-of',
            'json',
            '-show_entries',
            'stream=codec_type,codec_name,width,height,nb_read_packets,duration:format=duration',
            path,
        ]),
    );
    const video = found.streams.find((s) => s.codec_type === 'video');
    const audio = found.streams.find((s) => s.codec_type === 'audio');
    return { video, audio, duration: Number(found.format.duration) };
}

// A file's first sound channel as 32-bit floats, decoded by ffmpeg at `rate`.
function firstChannel(path, rate) {
    const raw = execFileSync(
        'ffmpeg',
        [
            ...['-v', 'error', '-i', path, '-map', '0:a:0', '-af', 'pan=mono|c0=c0'],
            ...['-ar', String(rate), '-f', 'f32le', '-'],
        ],
        { maxBuffer: 1 << 28 },
    );
    return new Float32Array(Uint8Array.from(raw).buffer);
}

// The time in seconds of the first frame ffmpeg decodes from a stream ('a:0', 'v:0'), or of its
// first `count` packets.
export function firstTimes(path, stream, what = 'frame', count = 1) {
    const entry = what === 'frame' ? 'best_effort_timestamp_time' : 'pts_time';
    const found = JSON.parse(
        run('ffprobe', [
            ...['-v', 'error', '-select_streams', stream, '-read_intervals', `%+#${count}`],
            ...['-show_entries', `${what}=${entry}`, '-of', 'json', path],
        ]),
    );
    return found[`${what}s`].map((item) => Number(item[entry]));
}

// Where a saved video's sound plays against its song, as a player that follows the timestamps
// plays it, in samples at the song's rate: `offset`, how late the song's samples play against
// the first picture (found by cross-correlating the noise of the song's first channel over half
// a second, `peak` the correlation there); `over`, how far the sound goes on past the song's end
// (negative: the song's last samples are missing); `frame`, one packet of the sound's codec.
export function soundAgainstSong(path, song) {
    const rate = Number(
        JSON.parse(
            run('ffprobe', [
                ...['-v', 'error', '-select_streams', 'a:0', '-of', 'json'],
                ...['-show_entries', 'stream=sample_rate', song],
            ]),
        ).streams[0].sample_rate,
    );
    const wanted = firstChannel(song, rate);
    const saved = firstChannel(path, rate);
    const [audioStart] = firstTimes(path, 'a:0');
    const [videoStart] = firstTimes(path, 'v:0');
    const start = Math.round((audioStart - videoStart) * rate);
    const from = Math.round(0.1 * rate);
    const to = Math.round(0.6 * rate);
    const reach = Math.round(0.05 * rate);
    let best = { lag: 0, sum: -Infinity };
    for (let lag = -reach; lag <= reach; ++lag) {
        let sum = 0;
        for (let i = from; i < to; ++i) {
            sum += wanted[i] * (saved[i + lag] ?? 0);
        }
        if (sum > best.sum) {
            best = { lag, sum };
        }
    }
    let energy = [0, 0];
    for (let i = from; i < to; ++i) {
        energy = [energy[0] + wanted[i] ** 2, energy[1] + (saved[i + best.lag] ?? 0) ** 2];
    }
    const [first, second] = firstTimes(path, 'a:0', 'packet', 2);
    return {
        offset: start + best.lag,
        over: saved.length - wanted.length - best.lag,
        frame: Math.round((second - first) * rate),
        peak: best.sum / Math.sqrt(energy[0] * energy[1]),
        rate,
    };
}

// A saved video against its case (song, size, seconds) and render's frame digests: the asked
// size, render's frame count, the song's sound in step with the first picture and every sample
// of it there, and the digest of every frame the page handed its encoder (`saved`) equal to
// render's.
export function checkSavedVideo(path, c, native, saved) {
    const { video, audio, duration } = probe(path);
    assert.deepEqual([video.width, video.height], c.size);
    assert.equal(Number(video.nb_read_packets), native.length, 'the frames render draws');
    assert.ok(audio, 'the video has sound');
    // WebM gives its duration for the whole file only.
    const heard = Number(audio.duration ?? duration);
    assert.ok(Math.abs(heard - c.seconds) < 0.05, `${heard}`);
    assert.ok(Math.abs(duration - c.seconds) < 0.1, `${duration}`);
    // The song's sound, every sample of it, plays with the picture: chromium's Opus
    // encoder resamples 44.1 kHz with a delay of its own of 32 samples (0.7 ms).
    const sound = soundAgainstSong(path, c.song);
    const ms = (samples) => `${((1000 * samples) / sound.rate).toFixed(2)} ms`;
    assert.ok(sound.peak > 0.5, `the song's noise is found in the sound: ${sound.peak}`);
    assert.ok(
        Math.abs(sound.offset) <= sound.rate / 1000,
        `the song plays ${sound.offset} samples (${ms(sound.offset)}) after the picture`,
    );
    assert.ok(
        sound.over >= 0 && sound.over <= sound.frame,
        `the sound ends ${sound.over} samples (${ms(sound.over)}) after the song, ` +
            `not within one codec frame (${sound.frame})`,
    );
    assert.equal(saved.length, native.length);
    const differ = saved.findIndex((digest, k) => digest !== native[k]);
    assert.equal(differ, -1, `frame ${differ} differs from render's`);
}

// A video of a song of bursts (song-file.mjs writeBursts) measured by scripts/av-sync.py, as a
// player that follows its timestamps shows it: every attack of the sound within 5 ms of its
// picture's, and decoded without a complaint; with the song and its look (render's options), its
// colours against render's MP4. Answers the script's line.
export function checkBurstsInStep(path, bursts, look) {
    const { status, stdout, stderr } = spawnSync(
        'python3',
        ['scripts/av-sync.py', path, '--within', '0.005'],
        { encoding: 'utf8' },
    );
    const line = `${stdout}${stderr}`.trim();
    assert.equal(status, 0, line);
    // And it decodes without a complaint, as a player that reads the file's records does.
    const complaints = spawnSync('ffmpeg', ['-v', 'error', '-i', path, '-f', 'null', '-'], {
        encoding: 'utf8',
    });
    assert.equal(complaints.stderr.trim(), '', `ffmpeg decoding ${path}`);
    // Its colours are render's: frames 15 and 45 hold a burst's first picture.
    if (bursts) {
        const rendered = `${path}.render.mp4`;
        run(Lumora, ['render', bursts, '-o', rendered, '-y', ...look]);
        for (const index of [15, 45]) {
            const off = colourError(path, rendered, index);
            assert.ok(off < 20, `the colours of frame ${index} are ${off.toFixed(1)} off`);
        }
        rmSync(rendered);
    }
    assert.match(line, /: [4-9]\d* attacks|: \d\d+ attacks/, line);
    return line;
}

// Counts, in window.pageEncoders, the encoders made on the page itself (not in a worker): added
// before the page's own scripts run.
export function countPageEncoders() {
    window.pageEncoders = 0;
    for (const name of ['VideoEncoder', 'AudioEncoder']) {
        const Original = window[name];
        if (Original) {
            window[name] = class extends Original {
                constructor(...args) {
                    super(...args);
                    ++window.pageEncoders;
                }
            };
        }
    }
}

// The saves both browsers make: a stereo WAV at 30 fps with fade, and a mono 48 kHz FLAC at
// 29.97 fps with signed samples and keep; each with the options that make render draw the same.
// The page names each saved video after its song.
export function saveCases(wav, flac) {
    return [
        {
            song: wav,
            name: `${basename(wav, '.wav')}.mp4`,
            query: 'size=320x240&fps=30&trail=fade',
            options: ['--size', '320x240', '--fps', '30', '--trail', 'fade'],
            size: [320, 240],
            seconds: 2.5,
        },
        {
            song: flac,
            name: `${basename(flac, '.flac')}.mp4`,
            query: 'size=256x144&fps=29.97&samples=signed&trail=keep',
            options: [
                '--size',
                '256x144',
                '--fps',
                '29.97',
                '--samples',
                'signed',
                '--trail',
                'keep',
            ],
            size: [256, 144],
            seconds: 1.5,
        },
    ];
}

// The video the page saves offline: a second of the song at 320x240 and 10 fps, with its sound.
export function checkOfflineSave(path) {
    const found = JSON.parse(
        execFileSync('ffprobe', [
            ...['-v', 'error', '-count_packets', '-of', 'json'],
            ...['-show_entries', 'stream=codec_type,width,height,nb_read_packets'],
            path,
        ]),
    );
    const kind = (type) => found.streams.find((s) => s.codec_type === type) ?? {};
    const { width, height, nb_read_packets: frames } = kind('video');
    assert.deepEqual([width, height, frames], [320, 240, '10'], 'a second at 10 fps');
    assert.ok(Number(kind('audio').nb_read_packets) > 0, 'the video has sound');
}
