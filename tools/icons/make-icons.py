#!/usr/bin/env python3
"""Draws the switcher's icons (16x16 and 32x32, 32-bit with alpha) as .ico files.

The icons are committed; run this again only to change their look:
    tools/icons/make-icons.py switcher/res
    tools/icons/make-icons.py --provider tests/switcher/provider.ico   (a test provider's icon)
"""
import math
import struct
import sys
from pathlib import Path


def vane(size, x, y, body):
    """A weather vane: a round disc with an arrow across it, pointing up-right."""
    c = (size - 1) / 2.0
    r = size / 2.0 - 0.5
    dx, dy = x - c, y - c
    if dx * dx + dy * dy > r * r:
        return None
    # The arrow: a thick line along the diagonal, with a head near the upper right.
    u = (dx - dy) / math.sqrt(2)          # along the arrow
    v = (dx + dy) / math.sqrt(2)          # across it
    shaft = abs(v) <= size / 14.0 and -r * 0.75 <= u <= r * 0.45
    head = u > r * 0.2 and abs(v) <= (r * 0.8 - u) * 0.9 and u <= r * 0.8
    tail = u < -r * 0.45 and abs(v) <= size / 7.0 and u >= -r * 0.8
    if shaft or head or tail:
        return (255, 255, 255)
    edge = dx * dx + dy * dy > (r - max(1.0, size / 16.0)) ** 2
    return tuple(max(0, ch - 60) for ch in body) if edge else body


def icon_image(size, body):
    rows = []
    mask_rows = []
    stride = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):       # bottom-up, as icon bitmaps are stored
        row = bytearray()
        bits = bytearray(stride)
        for x in range(size):
            colour = vane(size, x, y, body)
            if colour is None:
                row += bytes((0, 0, 0, 0))
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                r, g, b = colour
                row += bytes((b, g, r, 255))
        rows.append(bytes(row))
        mask_rows.append(bytes(bits))
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + b"".join(mask_rows)


def write_icon(path, body):
    images = [icon_image(s, body) for s in (16, 32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    Path(path).write_bytes(out)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--provider":
        write_icon(sys.argv[2], (200, 90, 30))
        return
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "switcher/res")
    folder.mkdir(parents=True, exist_ok=True)
    write_icon(folder / "hopvane.ico", (30, 110, 200))     # the program
    write_icon(folder / "window.ico", (30, 110, 200))      # the window class
    write_icon(folder / "disabled.ico", (140, 140, 140))   # "SCC Disabled"


if __name__ == "__main__":
    main()
