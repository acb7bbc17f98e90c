#!/usr/bin/env python3
"""Writes resources/x.pid: the icon shown for an app whose executable is missing.

A 32 x 32 icon block at 2 bits a pixel (0 white .. 3 black), rows top first,
four pixels a byte from bit 7 down: a grey page with a black frame and a big
black cross through it.
"""
import pathlib

SIZE = 32


def pixel(x, y):
    if x in (2, 3, 28, 29) and 2 <= y <= 29 or y in (2, 3, 28, 29) and 2 <= x <= 29:
        return 3  # frame
    if 4 <= x <= 27 and 4 <= y <= 27:
        if abs(x - y) <= 1 or abs(x + y - 31) <= 1:
            return 3  # cross
        return 1  # light grey page
    return 0


def block():
    out = bytearray()
    for y in range(SIZE):
        for x in range(0, SIZE, 4):
            b = 0
            for i in range(4):
                b |= pixel(x + i, y) << (6 - 2 * i)
            out.append(b)
    return bytes(out)


if __name__ == "__main__":
    target = pathlib.Path(__file__).resolve().parent.parent / "resources" / "x.pid"
    target.write_bytes(block())
