#!/usr/bin/env python3
"""A steady 1 kHz tone written as a capture device with a clock of its own would deliver it: raw
stereo 32-bit float at RATE nominal frames a second, paced by a clock PPM parts per million fast
(or slow, negative) against this machine's, so that RATE x (1 + PPM / 10^6) frames go out each
second. Blocks of 10 ms, each sent when the skewed clock reaches it (a late block goes at once and
the pace is kept from the start, not from the last block).

    scripts/paced-tone.py PATH PPM [RATE]

PATH is a file or FIFO (a sound server's pipe source); it runs until killed or its reader goes.
"""
import math
import os
import struct
import sys
import time

FREQUENCY = 1000
AMPLITUDE = 0.25


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: " + __doc__.strip().splitlines()[-3].strip())
    path, ppm = sys.argv[1], float(sys.argv[2])
    rate = int(sys.argv[3]) if len(sys.argv) == 4 else 48000
    block = rate // 100
    # A whole number of the tone's periods in every block when RATE is a multiple of 1000 Hz /
    # 100: one block's bytes serve for all; otherwise each block is made on its own.
    def samples(first):
        return b"".join(
            struct.pack("<ff", v, v)
            for v in (AMPLITUDE * math.sin(2 * math.pi * FREQUENCY * (first + i) / rate)
                      for i in range(block)))
    steady = samples(0) if (block * FREQUENCY) % rate == 0 else None
    paced = rate * (1 + ppm * 1e-6)
    out = os.open(path, os.O_WRONLY)
    start = time.monotonic()
    sent = 0
    try:
        while True:
            wait = start + sent / paced - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            os.write(out, steady if steady is not None else samples(sent))
            sent += block
    except (BrokenPipeError, KeyboardInterrupt):
        pass


if __name__ == "__main__":
    main()
