#!/usr/bin/env python3
"""lumora stream --inputs-from LIST --loop, with LIST and its songs edited while they play, as
a user edits them (an editor's atomic save, a script rewriting the file in place, a file
removed). At the first song of each pass the test makes the next edit:

  pass 1: LIST replaced atomically (a song added); a song replaced by another, and one deleted;
  pass 2: LIST emptied in place (a writer that truncated it and has not yet written);
  pass 3: LIST rewritten in place with its last line cut short (a reader that came mid-write);
  pass 4: LIST deleted;
  pass 5: SIGINT.

Each edit of LIST must be taken at the next pass, never in the pass playing; a song that cannot
be played, and a LIST that cannot be read or holds nothing (the last list then plays again),
each give one line (a JSON "skipped" event), and the stream goes on: every song starts on the
sample where the one before ended, the recording's timestamps have no hole, and SIGINT ends it
cleanly (status 130).

    playlist_edits_test.py LUMORA
"""
import csv
import json
import os
import signal
import subprocess
import sys
import tempfile

RATE = 48000
LENGTHS = {"a": 28811, "b": 30011, "b2": 25013, "c": 27007, "d": 26003}  # samples


def fail(message):
    sys.exit(f"FAIL: {message}")


def main():
    lumora = sys.argv[1]
    work = tempfile.mkdtemp(prefix="lumora-edits-")
    path = {}
    for i, (name, length) in enumerate(LENGTHS.items()):
        path[name] = os.path.join(work, f"{name}.wav")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                        f"aevalsrc='0.5*sin(2*PI*(220+110*{i})*t)':s={RATE}:d=1",
                        "-af", f"atrim=end_sample={length}", "-ac", "2", path[name]], check=True)
    listed = os.path.join(work, "list.txt")

    def write_list(text, atomic):
        if atomic:
            with open(listed + ".new", "w") as f:
                f.write(text)
            os.replace(listed + ".new", listed)
        else:
            with open(listed, "w") as f:
                f.write(text)

    write_list("".join(path[n] + "\n" for n in "abc"), atomic=True)
    out = os.path.join(work, "show.ts")
    run = subprocess.Popen(
        [lumora, "stream", "--inputs-from", listed, "--loop", "--size", "160x120", "--fps", "30",
         "--preset", "ultrafast", "--bitrate", "300k", "--progress", "json", "-o", out],
        stderr=subprocess.PIPE, text=True)
    seen = []  # (pass, event, name, sample)
    passes = 0
    length_of = {path[n]: LENGTHS[n] for n in "abcd"}
    for line in run.stderr:
        if not line.startswith("{"):
            print(line, end="", file=sys.stderr)
            continue
        event = json.loads(line)
        kind = event["event"]
        if kind not in ("song", "skipped"):
            continue
        name = os.path.basename(event["input"])
        if kind == "song" and event["input"] == path["a"]:
            passes += 1
            if passes == 1:
                write_list("".join(path[n] + "\n" for n in "abcd"), atomic=True)
                os.replace(path["b2"], path["b"])
                length_of[path["b"]] = LENGTHS["b2"]
                os.remove(path["c"])
            elif passes == 2:
                write_list("", atomic=False)
            elif passes == 3:
                write_list(path["a"] + "\n" + path["b"] + "\n" + path["d"] + "\n" +
                           path["d"][:-2], atomic=False)
            elif passes == 4:
                os.remove(listed)
            elif passes == 5:
                run.send_signal(signal.SIGINT)
        seen.append((passes, kind, name, event.get("sample"), event.get("error", "")))
        print(f"pass {passes}: {kind} {name} {event.get('sample', '')} {event.get('error', '')}",
              flush=True)
    status = run.wait()
    if status != 130:
        fail(f"the stream ended with status {status}, not 130 (SIGINT)")

    # The pass counts from each pass's first song, so a list that cannot be taken is told at
    # the end of the pass before.
    cut = os.path.basename(path["d"][:-2])
    expected = [
        (1, "song", "a.wav"), (1, "song", "b.wav"), (1, "skipped", "c.wav"),
        (2, "song", "a.wav"), (2, "song", "b.wav"), (2, "skipped", "c.wav"), (2, "song", "d.wav"),
        (2, "skipped", "list.txt"),
        (3, "song", "a.wav"), (3, "song", "b.wav"), (3, "skipped", "c.wav"), (3, "song", "d.wav"),
        (4, "song", "a.wav"), (4, "song", "b.wav"), (4, "song", "d.wav"), (4, "skipped", cut),
        (4, "skipped", "list.txt"),
        (5, "song", "a.wav"),
    ]
    got = [(p, k, name) for p, k, name, _, _ in seen]
    if got != expected:
        fail(f"played {got}, not {expected}")
    # Every song from the sample where the one before ended.
    songs = [(name, sample) for _, k, name, sample, _ in seen if k == "song"]
    lengths = {"a.wav": LENGTHS["a"], "b.wav": LENGTHS["b2"], "d.wav": LENGTHS["d"]}
    for (name, at), (next_name, next_at) in zip(songs, songs[1:]):
        if next_at != at + lengths[name]:
            fail(f"{name} at sample {at} ({lengths[name]} samples) is followed by {next_name} "
                 f"at sample {next_at}")
    # The recording as a viewer reads it: no hole in the picture's timestamps.
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                            "packet=dts_time", "-of", "csv=p=0", out],
                           check=True, capture_output=True, text=True).stdout
    times = sorted(float(r[0]) for r in csv.reader(probe.splitlines()) if r)
    holes = [(a, b) for a, b in zip(times, times[1:]) if b - a > 1 / 30 + 0.0015]
    if holes:
        fail(f"the recording has holes: {holes[:5]}")
    subprocess.run(["rm", "-rf", work], check=True)
    print(f"{passes} passes, {len(songs)} songs, each list edit taken at the next pass")


if __name__ == "__main__":
    main()
