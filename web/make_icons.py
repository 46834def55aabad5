#!/usr/bin/env python3
"""Writes the site's icons: a waveform on a blue square, as an SVG and as
PNGs of the sizes an installed app needs. Drawn here from a few shapes, so
the build fetches no art; the shapes keep to the middle 80 %, the part a
maskable icon is sure to show.

usage: make_icons.py OUT_DIR
"""
import os
import struct
import sys
import zlib

BLUE = (0x0B, 0x57, 0xD0)
WHITE = (0xFF, 0xFF, 0xFF)
# Bar heights of the waveform, as fractions of the icon's height.
BARS = [0.16, 0.30, 0.52, 0.38, 0.62, 0.44, 0.26, 0.40, 0.20]
BAR_W = 0.055  # of the icon's width
GAP = 0.03
CORNER = 0.18  # the square's corner radius


def bar_boxes():
    """Each bar as (x0, y0, x1, y1) in fractions, centred on the icon."""
    total = len(BARS) * BAR_W + (len(BARS) - 1) * GAP
    x = 0.5 - total / 2
    boxes = []
    for h in BARS:
        boxes.append((x, 0.5 - h / 2, x + BAR_W, 0.5 + h / 2))
        x += BAR_W + GAP
    return boxes


def svg():
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">',
        f'<rect width="100" height="100" rx="{CORNER * 100:g}" fill="#{BLUE[0]:02x}{BLUE[1]:02x}{BLUE[2]:02x}"/>',
    ]
    r = BAR_W * 50
    for x0, y0, x1, y1 in bar_boxes():
        parts.append(f'<rect x="{x0 * 100:.2f}" y="{y0 * 100:.2f}" width="{(x1 - x0) * 100:.2f}" '
                     f'height="{(y1 - y0) * 100:.2f}" rx="{r:.2f}" fill="#fff"/>')
    parts.append("</svg>\n")
    return "\n".join(parts)


def inside_rounded(px, py, x0, y0, x1, y1, r):
    """Whether the point is inside the rounded box."""
    if px < x0 or px > x1 or py < y0 or py > y1:
        return False
    cx = min(max(px, x0 + r), x1 - r)
    cy = min(max(py, y0 + r), y1 - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def png(size):
    boxes = bar_boxes()
    sub = 2  # samples a pixel side, for smooth edges
    rows = []
    for y in range(size):
        row = bytearray([0])  # no filter
        for x in range(size):
            bg = fg = 0
            for sy in range(sub):
                for sx in range(sub):
                    px = (x + (sx + 0.5) / sub) / size
                    py = (y + (sy + 0.5) / sub) / size
                    if not inside_rounded(px, py, 0, 0, 1, 1, CORNER):
                        continue
                    bg += 1
                    if any(inside_rounded(px, py, *b, BAR_W / 2) for b in boxes if b[0] <= px <= b[2]):
                        fg += 1
            n = sub * sub
            a = bg / n
            if bg == 0:
                row += b"\0\0\0\0"
                continue
            t = fg / bg
            c = [round(BLUE[i] * (1 - t) + WHITE[i] * t) for i in range(3)]
            row += bytes(c + [round(255 * a)])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "icon.svg"), "w", encoding="utf-8") as f:
        f.write(svg())
    for size in (192, 512):
        with open(os.path.join(out, f"icon-{size}.png"), "wb") as f:
            f.write(png(size))


main()
