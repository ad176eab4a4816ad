#!/usr/bin/env python3
"""lumora stream of a looped list of very short songs (tenths of a second, lengths that are no
whole number of frames), through the real encoder and muxer into an MPEG-TS recording, faster
than real time (the tests' --test-unpaced): SONGS songs in all. At song 100 and every 500 songs
the program's resident memory, open descriptors and threads are read from /proc and printed;
after the last song they must be those of song 100 (memory within SLACK KiB). Every song must
start on the sample where the one before it ended (its "sample" in the JSON progress, against
the length of the song before).

    songs_test.py LUMORA SONGS [--figures]

--figures ends with the line "songs: N, resident KB at song 100 A, at the last B; descriptors C
then D; threads E then G".
"""
import json
import os
import subprocess
import sys
import tempfile

SLACK = 1024  # KiB: what allocators and the encoder's buffers may still settle by
RATE = 48000
LENGTHS = [4321, 7777, 12345, 9001, 5555]  # samples: 0.09 to 0.26 s


def usage(pid):
    status = open(f"/proc/{pid}/status").read()
    fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
    rss = int(fields["VmRSS"].split()[0])
    threads = int(fields["Threads"])
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return rss, fds, threads


def main():
    lumora, songs = sys.argv[1], int(sys.argv[2])
    figures = "--figures" in sys.argv
    work = tempfile.mkdtemp(prefix="lumora-songs-")
    names = []
    for i, length in enumerate(LENGTHS):
        name = os.path.join(work, f"song{i}.wav")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                        f"aevalsrc='0.5*sin(2*PI*(220+110*{i})*t)':s={RATE}:d=1",
                        "-af", f"atrim=end_sample={length}", "-ac", "2", name], check=True)
        names.append(name)
    # Long enough for the songs asked, and a little of one more.
    passes, rest = divmod(songs, len(LENGTHS))
    total = passes * sum(LENGTHS) + sum(LENGTHS[:rest]) + 100
    out = os.path.join(work, "show.ts")
    run = subprocess.Popen(
        [lumora, "stream", *names, "--loop", "--duration", f"{total / RATE:.6f}", "--size",
         "160x120", "--fps", "30", "--preset", "ultrafast", "--bitrate", "300k",
         "--test-unpaced", "--progress", "json", "-o", out],
        stderr=subprocess.PIPE, text=True)
    starts = []  # (sample, song's file)
    samples = {}
    for line in run.stderr:
        if not line.startswith("{"):
            print(line, end="", file=sys.stderr)
            continue
        event = json.loads(line)
        if event["event"] == "skipped":
            sys.exit(f"FAIL: a song was skipped: {line}")
        if event["event"] != "song":
            continue
        starts.append((event["sample"], event["input"]))
        n = len(starts)
        if n == 100 or n % 500 == 0:
            samples[n] = usage(run.pid)
            rss, fds, threads = samples[n]
            print(f"song {n}: resident {rss} KiB, {fds} descriptors, {threads} threads",
                  flush=True)
    status = run.wait()
    if status != 0:
        sys.exit(f"FAIL: the stream ended with status {status}")
    if len(starts) < songs:
        sys.exit(f"FAIL: {len(starts)} songs started of {songs}")
    lengths = dict(zip(names, LENGTHS))
    for (at, name), (next_at, _) in zip(starts, starts[1:]):
        if next_at != at + lengths[name]:
            sys.exit(f"FAIL: the song at sample {at} ({os.path.basename(name)}, "
                     f"{lengths[name]} samples) is followed at sample {next_at}")
    last = max(samples)
    (rss0, fds0, threads0), (rss1, fds1, threads1) = samples[100], samples[last]
    if figures:
        print(f"songs: {len(starts)}, resident KB at song 100 {rss0}, at the last {rss1}; "
              f"descriptors {fds0} then {fds1}; threads {threads0} then {threads1}")
    if fds1 != fds0 or threads1 != threads0 or rss1 > rss0 + SLACK:
        sys.exit(f"FAIL: at song 100 {samples[100]}, at song {last} {samples[last]} "
                 "(resident KiB, descriptors, threads)")
    subprocess.run(["rm", "-rf", work], check=True)
    print(f"{len(starts)} songs, each on the sample where the one before ended")


if __name__ == "__main__":
    main()
