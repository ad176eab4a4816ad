#!/usr/bin/env python3
"""lumora stream from producers whose clocks disagree with this machine's, with real parts: two
stations of the private Icecast server (scripts/radio-server.sh skew) whose senders pace a
steady 1 kHz tone by a clock 1000 ppm fast and 1000 ppm slow, and two inputs of a private
PulseAudio server (scripts/sound-server.sh skew: pipe sources fed by scripts/paced-tone.py) whose
devices run 1500 ppm fast and slow. Four shows at once, each recorded for SECONDS into a Matroska
file with --progress json; then, from outside, for each:

- the show's clock: every figures line says it is within one frame of the wall clock, with no
  frame dropped, and the test's own clock, read as each line arrives, agrees within a frame;
- the buffer between producer and show (the figures' input_seconds) stays away from both ends:
  never empty, never within a second of a station's 6 s limit;
- the resampler's nudge, measured in the recorded tone (its frequency is 1 kHz / (1 + nudge)),
  is what the figures report (input_ppm) and pulls the buffer toward its target;
- the producer's skew, worked out from the buffer's course and the measured nudge, is the one
  its clock was given;
- the recorded tone has no gap and no jump of its phase: no sample dropped, repeated or made up
  beyond the resampling.

    skew_test.py LUMORA SCRIPTS [SECONDS]
"""
import cmath
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from array import array

FPS = 30
TONE = 1000.0  # Hz, in the producer's own samples
RATE = 8000  # the recordings' sound is analysed at this rate
WINDOW = 160  # samples at RATE: 20 ms, 20 whole periods of the tone
SETTLED = 20  # s: the figures from here on have a nudge that has settled
AVERAGE = 10  # s over which the figures' fill is averaged (audio/drift_resampler.h)
CASES = [  # name, input, the producer's skew in ppm, the buffer's target in seconds
    ("station fast", "radio:fast", 1000, 2.0),
    ("station slow", "radio:slow", -1000, 2.0),
    ("capture fast", "capture:fast", 1500, 0.5),
    ("capture slow", "capture:slow", -1500, 0.5),
]
STATION_LIMIT = 6.0  # s held at most ahead of the show (audio/radio_sound.h)
NUDGE_SLACK = 100  # ppm between the nudge measured in the sound and the one reported
PULL = 2000 / 4 - NUDGE_SLACK  # ppm at least toward the target, a quarter of it away
SKEW_SLACK = 500  # ppm between the skew worked out and the one given
PHASE_JUMP = 0.07  # rad between 20 ms windows; a sample dropped at 44.1 kHz moves it 0.14
AGED = 6  # s a station has played before its listeners come: its server's burst is whole


def fail(problems):
    for problem in problems:
        print("FAIL:", problem, file=sys.stderr)
    sys.exit(1)


def run(*words, **options):
    return subprocess.run(list(words), check=True, capture_output=True, text=True, **options)


def started(lines, key):
    for line in lines.splitlines():
        if line.startswith(key + "="):
            return line.split("=", 1)[1]
    raise RuntimeError(f"no {key} in {lines!r}")


class Show:
    """One lumora stream, its JSON lines stamped by the test's clock as they arrive."""

    def __init__(self, lumora, name, source, out, seconds, env):
        self.name, self.out = name, out
        self.events = []  # (monotonic seconds, event)
        self.other = []
        self.process = subprocess.Popen(
            [lumora, "stream", *source, "--size", "160x120", "--fps", str(FPS), "--preset",
             "ultrafast", "--bitrate", "200k", "--duration", str(seconds), "--progress", "json",
             "-o", out, "-y"], stderr=subprocess.PIPE, text=True, env=env)
        self.reader = threading.Thread(target=self.read)
        self.reader.start()

    def read(self):
        for line in self.process.stderr:
            now = time.monotonic()
            if line.startswith("{"):
                self.events.append((now, json.loads(line)))
            else:
                self.other.append(line.rstrip())

    def wait(self, timeout):
        status = self.process.wait(timeout=timeout)
        self.reader.join()
        return status

    def figures(self):
        return [(at, e) for at, e in self.events if e["event"] in ("figures", "ended")]


def tone_windows(path):
    """The recording's left channel at RATE, as the complex amplitude of the tone in each
    WINDOW: its magnitude and its phase against a steady 1 kHz."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-af",
                          "pan=mono|c0=c0", "-ar", str(RATE), "-f", "f32le", "-"],
                         check=True, capture_output=True).stdout
    samples = array("f")
    samples.frombytes(raw)
    turn = [cmath.exp(-2j * math.pi * TONE * n / RATE) for n in range(WINDOW)]
    windows = []
    for start in range(0, len(samples) - WINDOW + 1, WINDOW):
        chunk = samples[start:start + WINDOW]
        windows.append(sum(v * t for v, t in zip(chunk, turn)) * 2 / WINDOW)
    return windows


def unwrapped(windows):
    phases, last, offset = [], None, 0.0
    for w in windows:
        p = cmath.phase(w)
        if last is not None:
            while p + offset - last > math.pi:
                offset -= 2 * math.pi
            while p + offset - last < -math.pi:
                offset += 2 * math.pi
        last = p + offset
        phases.append(last)
    return phases


def nudge_at(phases, seconds, span=5.0):
    """The resampler's nudge in ppm around `seconds` of the recording: the tone there is
    1 kHz / (1 + nudge), so its phase against 1 kHz turns by -2 pi 1 kHz nudge a second."""
    step = WINDOW / RATE
    first = max(0, int((seconds - span / 2) / step))
    last = min(len(phases), int((seconds + span / 2) / step))
    xs = [i * step for i in range(first, last)]
    ys = phases[first:last]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
    return -slope / (2 * math.pi * TONE) * 1e6


def solve(a, b):
    """a x = b, by Gauss-Jordan elimination with partial pivoting."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        pivot = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[pivot] = m[pivot], m[c]
        for r in range(n):
            if r != c:
                f = m[r][c] / m[c][c]
                m[r] = [x - f * y for x, y in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def check(show, skew, target):
    problems, notes = [], []
    name = show.name
    if show.other:
        problems.append(f"{name}: lines besides the JSON: {show.other}")
    figures = show.figures()
    if not figures or figures[-1][1]["event"] != "ended":
        return [f"{name}: no figures or no end: {show.events} {show.other}"], notes
    frame = 1 / FPS
    # The show's clock, by its own figures and by the test's clock.
    for at, f in figures:
        if abs(f["behind_seconds"]) > frame + 1e-9 or f["frames_dropped"]:
            problems.append(f"{name}: at {f['stream_seconds']:.1f} s the show is "
                            f"{f['behind_seconds'] * 1000:+.1f} ms from the wall clock "
                            f"(at most a frame, {frame * 1000:.1f} ms), {f['frames_dropped']} "
                            f"frames dropped")
    offsets = [at - f["stream_seconds"] for at, f in figures[:-1]]
    spread = max(offsets) - min(offsets) if offsets else 0
    if spread > frame:
        problems.append(f"{name}: against the test's clock the show's moves by "
                        f"{spread * 1000:.1f} ms (at most a frame)")
    # The buffer.
    held = [(f["stream_seconds"], f["input_seconds"], f["input_ppm"]) for _, f in figures
            if "input_seconds" in f]
    if len(held) < 3:
        return problems + [f"{name}: the figures tell no input buffer: {figures}"], notes
    top = STATION_LIMIT - 1 if name.startswith("station") else math.inf
    for t, h, _ in held:
        if not 0 < h < top:
            problems.append(f"{name}: at {t:.1f} s the buffer holds {h:.3f} s (more than none, "
                            f"less than {top} s)")
    # The nudge, from the sound. The sound recorded at t went through the resampler when it
    # entered the buffer, the buffer's fill earlier.
    windows = tone_windows(show.out)
    phases = unwrapped(windows)
    settled = [(t, h, p) for t, h, p in held if t >= SETTLED]
    measured = []
    for t, h, p in settled:
        at = t + h
        if at + 2.5 > len(phases) * WINDOW / RATE - 0.5:
            continue
        m = nudge_at(phases, at)
        measured.append((t, h, p, m))
        if abs(m - p) > NUDGE_SLACK:
            problems.append(f"{name}: at {t:.1f} s the sound is resampled {m:+.0f} ppm, the "
                            f"figures say {p:+.0f} ppm")
        # A quarter of the target off, a quarter of the whole nudge back (less the slack).
        if abs(target - h) >= target / 4 and m * math.copysign(1, target - h) < PULL:
            problems.append(f"{name}: at {t:.1f} s the buffer holds {h:.3f} s, its target "
                            f"{target} s, and the sound is resampled {m:+.0f} ppm: the nudge "
                            f"does not bring it back")
    # The skew: the buffer's course is the producer's skew plus the nudge. The figure is the
    # fill averaged over AVERAGE s: for a fill that moves at r a second, the average is
    # A + r t + C exp(-t / AVERAGE), fitted to the settled figures.
    course = [(t - SETTLED, h) for t, h, _ in held if t >= SETTLED]
    if measured and len(course) >= 4:
        rows = [(1.0, t, math.exp(-t / AVERAGE)) for t, _ in course]
        normal = [[sum(r[i] * r[j] for r in rows) for j in range(3)] for i in range(3)]
        right = [sum(r[i] * h for r, (_, h) in zip(rows, course)) for i in range(3)]
        rate = solve(normal, right)[1]
        nudge = sum(m for *_, m in measured) / len(measured)
        found = rate * 1e6 - nudge
        notes.append(f"{name}: skew {skew:+d} ppm, worked out {found:+.0f} ppm; buffer "
                     f"{min(h for _, h, _ in held):.3f} to {max(h for _, h, _ in held):.3f} s; "
                     f"nudge measured {min(m for *_, m in measured):+.0f} to "
                     f"{max(m for *_, m in measured):+.0f} ppm; clock at most "
                     f"{max(abs(f['behind_seconds']) for _, f in figures) * 1000:.1f} ms from "
                     f"the wall")
        if abs(found - skew) > SKEW_SLACK:
            problems.append(f"{name}: the buffer moves {rate * 1e6:+.0f} ppm with the sound "
                            f"resampled {nudge:+.0f} ppm: a skew of {found:+.0f} ppm, not "
                            f"{skew:+d}")
    else:
        problems.append(f"{name}: too few settled figures to measure the nudge: {held}")
    # Continuity: from the first second to the last half second.
    step = WINDOW / RATE
    first, last = int(1 / step), len(windows) - int(0.5 / step)
    loud = sorted(abs(w) for w in windows[first:last])[(last - first) // 2]
    worst_jump, quiet = 0.0, []
    for i in range(first + 1, last - 1):
        if abs(windows[i]) < loud / 2:
            quiet.append(i * step)
        jump = abs(phases[i + 1] - 2 * phases[i] + phases[i - 1])
        worst_jump = max(worst_jump, jump)
        if jump > PHASE_JUMP:
            problems.append(f"{name}: the tone's phase jumps by {jump:.3f} rad at "
                            f"{i * step:.2f} s (a sample dropped or repeated)")
    if quiet:
        problems.append(f"{name}: the tone is gone at {len(quiet)} moments, from "
                        f"{quiet[0]:.2f} s")
    notes.append(f"{name}: tone's phase steps at most {worst_jump:.4f} rad between 20 ms")
    return problems[:8], notes


def main():
    lumora, scripts = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 55
    work = tempfile.mkdtemp(prefix="lumora-skew-")
    radio, sound = os.path.join(work, "radio"), os.path.join(work, "sound")
    shows = []
    try:
        run(f"{scripts}/radio-server.sh", "start", radio)
        urls = {}
        for name, source, skew, _ in CASES:
            kind, mount = source.split(":")
            if kind == "radio":
                urls[source] = started(
                    run(f"{scripts}/radio-server.sh", "skew", radio, mount, str(skew)).stdout,
                    "SKEW_URL")
        fed = time.monotonic()
        pulse = started(run(f"{scripts}/sound-server.sh", "start", sound).stdout, "PULSE_SERVER")
        # As a listener finds a station that has long been on the air.
        time.sleep(max(0, fed + AGED - time.monotonic()))
        # Made as the shows start, as a device is opened: from a pipe source that has run for
        # seconds before its capture, SDL's capture delivers at about 3/4 of real time (parec
        # reads the same source at its full rate).
        for name, source, skew, _ in CASES:
            kind, device = source.split(":")
            if kind == "capture":
                run(f"{scripts}/sound-server.sh", "skew", sound, device, str(skew))
        env = dict(os.environ, PULSE_SERVER=pulse, SDL_AUDIODRIVER="")
        for name, source, _, _ in CASES:
            kind, what = source.split(":")
            given = [urls[source]] if kind == "radio" else ["--capture", what]
            out = os.path.join(work, what + "-" + kind + ".mkv")
            shows.append(Show(lumora, name, given, out, seconds, env))
        problems, notes = [], []
        for show, (_, _, skew, target) in zip(shows, CASES):
            status = show.wait(seconds + 60)
            if status != 0:
                problems.append(f"{show.name}: exit status {status}: {show.other}")
                continue
            found, said = check(show, skew, target)
            problems += found
            notes += said
        for note in notes:
            print(note)
        if problems:
            fail(problems)
        print("skewed clocks: 4 shows held their buffers, the wall clock and the tone")
    finally:
        for show in shows:
            if show.process.poll() is None:
                show.process.kill()
                show.wait(10)
        subprocess.run([f"{scripts}/sound-server.sh", "stop", sound], capture_output=True)
        subprocess.run([f"{scripts}/radio-server.sh", "stop", radio], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
