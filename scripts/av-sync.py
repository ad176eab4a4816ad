#!/usr/bin/env python3
"""How far a recorded show's sound is from its picture, as a player that follows the timestamps
presents them.

    scripts/av-sync.py FILE [--within SECONDS] [--mean-within SECONDS]

FILE is a recording of the show (as a viewer or receiver saved it: FLV, MPEG-TS, Matroska) of a
song with sharp attacks out of quiet, each on the frame grid (a burst every half second, say).
ffmpeg decodes both: an attack's time in the sound is the first sample of the left channel that
rises above LOUD after at least QUIET_FOR seconds below QUIET; in the picture it is the first frame
whose upper trace (the left channel) reaches above a fraction LOUD of the half height, after a
frame below QUIET. The plug-in draws frame k from the samples that start at frame k's time, so
each attack in the picture and in the sound have the same time. Each attack of the picture is
paired with the nearest of the sound; the line printed gives how many, and the largest and mean
distance (sound minus picture, in ms). With --within, exits 1 when one is farther than that;
with --mean-within, when the mean is (a constant shift smaller than the containers' rounding of
single attacks); and with either, when no attack is found.
"""
import argparse
import json
import subprocess
import sys
from array import array

LOUD = 0.3
QUIET = 0.2
QUIET_FOR = 0.03  # seconds
LIT = 24  # a grey level above black's noise


def probe(path, stream, entries, seconds=None):
    """What ffprobe tells of the first audio or video stream and of its decoded frames (all of
    them, or those of the file's first `seconds`: a count of packets would count every stream's,
    and an MP4 may begin with many of the picture's before the sound's first)."""
    limit = ["-read_intervals", f"%+{seconds}"] if seconds else []
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", stream, *limit, "-show_entries",
         entries + ":frame=best_effort_timestamp_time", "-of", "json", path],
        check=True, capture_output=True, text=True).stdout
    found = json.loads(out)
    times = [float(f["best_effort_timestamp_time"]) for f in found["frames"]]
    return found["streams"][0], times


def decoded(path, args):
    return subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", path, *args, "-"],
                          check=True, capture_output=True).stdout


def sound_attacks(path):
    stream, times = probe(path, "a:0", "stream=sample_rate", seconds=10)
    if not times:
        sys.exit(f"av-sync: {path}: no sound in its first 10 seconds")
    start, rate = min(times), int(stream["sample_rate"])
    left = array("f", decoded(path, ["-map", "0:a:0", "-af", "pan=mono|c0=c0", "-f", "f32le"]))
    attacks, quiet, armed = [], 0, False
    for i, x in enumerate(left):
        x = abs(x)
        if x < QUIET:
            quiet += 1
            armed = armed or quiet >= QUIET_FOR * rate
            continue
        quiet = 0
        if armed and x > LOUD:
            attacks.append(start + i / rate)
            armed = False
    return attacks


def picture_attacks(path):
    stream, times = probe(path, "v:0", "stream=width,height,avg_frame_rate")
    width, height = stream["width"], stream["height"]
    num, den = map(int, stream["avg_frame_rate"].split("/"))
    interval = den / num
    pixels = decoded(path, ["-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo",
                            "-pix_fmt", "gray"])
    count = len(pixels) // (width * height)
    if count != len(times):
        sys.exit(f"av-sync: {count} pictures decoded, {len(times)} timestamps")
    # Silent traces lie flat on one row, the picture's busiest: the upper trace rises from it.
    tops, busiest = [], [0] * height
    for n in range(count):
        frame = pixels[n * width * height:(n + 1) * width * height]
        rows = [y for y in range(height) if max(frame[y * width:(y + 1) * width]) > LIT]
        tops.append(min(rows) if rows else None)
        for y in rows:
            busiest[y] += 1
    centre = max(range(height), key=busiest.__getitem__)
    if centre == 0:
        sys.exit(f"av-sync: {path}: no flat traces found; it needs the plain picture (a black "
                 "background, no title)")
    reach = [(centre - top) / centre if top is not None else None for top in tops]
    # A frame the programme leaves blank, or one after frames lost, tells nothing.
    return [times[n] for n in range(1, count)
            if reach[n] is not None and reach[n - 1] is not None
            and reach[n] > LOUD and reach[n - 1] < QUIET
            and times[n] - times[n - 1] < 1.5 * interval]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("file")
    parser.add_argument("--within", type=float, help="fail beyond this many seconds")
    parser.add_argument("--mean-within", type=float,
                        help="fail when the mean is beyond this many seconds")
    a = parser.parse_args()
    sound, picture = sound_attacks(a.file), picture_attacks(a.file)
    if not sound or not picture:
        print(f"av-sync: {a.file}: {len(sound)} attacks in the sound, {len(picture)} in the "
              "picture")
        return 1
    distances = [min(sound, key=lambda s: abs(s - p)) - p for p in picture]
    largest = max(distances, key=abs)
    mean = sum(distances) / len(distances)
    print(f"av-sync: {a.file}: {len(picture)} attacks, sound minus picture largest "
          f"{largest * 1e3:+.1f} ms, mean {mean * 1e3:+.1f} ms")
    if a.within is not None and abs(largest) > a.within:
        return 1
    return 1 if a.mean_within is not None and abs(mean) > a.mean_within else 0


if __name__ == "__main__":
    sys.exit(main())
