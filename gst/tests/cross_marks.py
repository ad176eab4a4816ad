#!/usr/bin/env python3
"""Whether a screenshot shows Lumora's picture: in the window's black picture area, every lit
pixel belongs to a cross mark as the module draws them: five pixels in a plus shape, the arms
the centre's colour less 80 in each byte. Another visualiser's lines, dots, blurs and glows fail it; so does a picture scaled on its
way to the screen.

    cross_marks.py SCREENSHOT.png     prints "LIT IN_MARKS" and exits 0 if it is Lumora's
"""
import subprocess
import sys

MIN_LIT = 500      # pixels: the marks of a frame with traces
MIN_SHARE = 0.95   # of the lit pixels in complete crosses (a cross drawn over another hides part of it)


def main():
    path = sys.argv[1]
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    pixels = [int.from_bytes(data[i:i + 3], "big") for i in range(0, 3 * width * height, 3)]

    def at(x, y):
        return pixels[y * width + x]

    # The picture area: the longest run of rows that are at least half black, and within it the
    # columns that are.
    best, run_start = (0, 0), None
    for y in range(height + 1):
        black = y < height and sum(1 for x in range(width) if at(x, y) == 0) * 2 >= width
        if black and run_start is None:
            run_start = y
        elif not black and run_start is not None:
            if y - run_start > best[1] - best[0]:
                best = (run_start, y)
            run_start = None
    top, bottom = best
    if bottom - top < 50:
        print("0 0 (no black picture area)")
        return 1
    rows = bottom - top
    columns = [x for x in range(width)
               if sum(1 for y in range(top, bottom) if at(x, y) == 0) * 2 >= rows]
    left, right = columns[0], columns[-1] + 1
    inside = lambda x, y: left <= x < right and top <= y < bottom  # noqa: E731

    def arm_of(centre, arm):
        # Each byte of an arm is its centre's value less 80, both clamped to 0..255: below 255
        # the centre gives the arm exactly; at 255 the value may have been anything above.
        for shift in (16, 8, 0):
            c, a = (centre >> shift) & 255, (arm >> shift) & 255
            if (c < 255 and a != max(0, c - 80)) or (c == 255 and a < 175):
                return False
        return True

    def cross_at(x, y):
        if not inside(x, y) or at(x, y) == 0:
            return False
        centre = at(x, y)
        return all(inside(ax, ay) and arm_of(centre, at(ax, ay))
                   for ax, ay in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)))

    lit = marked = 0
    for y in range(top, bottom):
        for x in range(left, right):
            colour = at(x, y)
            if colour == 0:
                continue
            lit += 1
            if any(cross_at(cx, cy)
                   for cx, cy in ((x, y), (x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1))):
                marked += 1
    print(f"{lit} {marked} (picture area {right - left}x{rows} at {left},{top})")
    return 0 if lit >= MIN_LIT and marked >= MIN_SHARE * lit else 1


if __name__ == "__main__":
    sys.exit(main())
