#!/usr/bin/env python3
"""Writes a small library of sample P/ECE apps for a first look at MOKUREN.

    make-demo-library.py FOLDER [--settings MOKUREN.INI --record PIECEKTZ.INI --piece DIR]

With --settings, also writes a settings file whose base directory is FOLDER,
and the P/ECE software's install record naming DIR, when the record names no
folder yet. Settings are written in CP932 with CRLF, as the program keeps them.

Each app is a folder with a program image (title and a 32x32 four-grey icon)
and, for most, an info file with version, BIOS, comment, author and a readme.
The images only carry what MOKUREN reads; they are not programs a P/ECE runs.
"""
import argparse
import os

TITLE_OFFSET = 0x10
ICON_OFFSET = TITLE_OFFSET + 24


def icon_block(pixel):
    """256 bytes, 2 bits a pixel, 0 white to 3 black, four pixels a byte."""
    block = bytearray(256)
    for y in range(32):
        for x in range(32):
            n = 32 * y + x
            block[n // 4] |= (pixel(x, y) & 3) << (6 - 2 * (n % 4))
    return bytes(block)


def image(title, icon, body):
    header = bytearray(ICON_OFFSET)
    header[4:6] = TITLE_OFFSET.to_bytes(2, "little")
    header[6:8] = ICON_OFFSET.to_bytes(2, "little")
    name = title.encode("cp932")[:24]
    header[TITLE_OFFSET:TITLE_OFFSET + len(name)] = name
    return bytes(header) + icon + b"\x5a" * body


def ring(x, y):
    d = (x - 15.5) ** 2 + (y - 15.5) ** 2
    return 3 if 100 <= d <= 196 else (1 if d < 100 else 0)


def blocks(x, y):
    return 3 if (x // 8 + y // 8) % 2 == 0 and 2 <= x % 8 <= 6 and 2 <= y % 8 <= 6 else 0


def stripes(x, y):
    return (x + y) // 4 % 4


def star(x, y):
    cx, cy = abs(x - 15.5), abs(y - 15.5)
    return 3 if cx + cy < 12 and (cx < 3 or cy < 3 or abs(cx - cy) < 2) else (1 if cx + cy < 14 else 0)


def frame(x, y):
    edge = x in (1, 30) or y in (1, 30)
    return 3 if edge else (2 if 8 <= x <= 23 and 10 <= y <= 21 else 0)


def notes(x, y):
    return 3 if (x - 8) ** 2 + (y - 24) ** 2 < 16 or (x - 22) ** 2 + (y - 20) ** 2 < 16 \
        or x in (11, 25) and 4 <= y <= 22 or 4 <= y <= 6 and 11 <= x <= 25 else 0


APPS = [
    # folder, image, title, icon, info file fields (None: the image alone)
    ("ringgame", "ring.pex", "リングゲーム", ring,
     {"VERSION": "1.02", "BIOS": "1.18", "MESSAGE": "輪をくぐって進むアクションゲーム。$n十字キーで移動、Aでジャンプ。",
      "NAME": "MOKUREN sample", "URL": "https://example.org/ring", "EMAIL": "ring@example.org"}),
    ("puzzle", "blocks.pex", "Block Puzzle", blocks,
     {"VERSION": "0.9", "BIOS": "1.20", "MESSAGE": "Slide the blocks until the board is clear.",
      "NAME": "MOKUREN sample"}),
    ("clock", "clock.pex", "アナログ時計", star,
     {"VERSION": "2.00", "BIOS": "1.10", "MESSAGE": "P/ECE の時計を針で表示します。", "NAME": "MOKUREN sample"}),
    ("viewer", "viewer.pex", "Picture Viewer", frame,
     {"VERSION": "1.5", "BIOS": "1.20", "MESSAGE": "Shows pictures sent to the device.", "NAME": "MOKUREN sample",
      "EXTRA": "viewer.dat"}),
    ("music", "music.pex", "ミュージックプレイヤー", notes, None),
    ("stripes", "stripes.pex", "Stripes Demo", stripes, None),
]


def write_info(path, pex, fields, readme):
    lines = ["[INSTALL]", "TITLE=" + fields["TITLE"]]
    for key in ("VERSION", "BIOS", "MESSAGE"):
        if key in fields:
            lines.append(key + "=" + fields[key])
    lines.append("README=" + readme)
    files = [pex] + ([fields["EXTRA"]] if "EXTRA" in fields else [])
    lines += ["[FILES]", "PEX=" + pex, "N=%d" % len(files)]
    for i, name in enumerate(files[1:], start=2):
        lines.append("%d=%s" % (i, name))
    lines.append("[CREATOR]")
    for key in ("NAME", "URL", "EMAIL"):
        if key in fields:
            lines.append(key + "=" + fields[key])
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp932"))


def write_settings(settings, record, piece, root):
    for path in (settings, record):
        os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    with open(settings, "wb") as f:
        f.write(("[MAIN]\r\nDIR=" + os.path.join(root, "") + "\r\n").encode("cp932"))
    existing = b""
    if os.path.exists(record):
        with open(record, "rb") as f:
            existing = f.read()
    if b"[PIECE]" not in existing.upper():
        with open(record, "ab") as f:
            if existing and not existing.endswith(b"\n"):
                f.write(b"\r\n")
            f.write(("[PIECE]\r\nDIR=" + os.path.join(piece, "") + "\r\n").encode("cp932"))


def main():
    parser = argparse.ArgumentParser(description="Writes MOKUREN's demo library of sample apps.")
    parser.add_argument("folder")
    parser.add_argument("--settings", help="settings file to write, its base directory the folder")
    parser.add_argument("--record", help="the P/ECE software's install record")
    parser.add_argument("--piece", help="the folder the install record names")
    options = parser.parse_args()
    if options.settings and not (options.record and options.piece):
        parser.error("--settings goes with --record and --piece")
    root = os.path.abspath(options.folder)
    for i, (folder, pex, title, icon, info) in enumerate(APPS):
        where = os.path.join(root, folder)
        os.makedirs(where, exist_ok=True)
        with open(os.path.join(where, pex), "wb") as f:
            f.write(image(title, icon_block(icon), 3000 + 2500 * i))
        if info is None:
            continue
        info = dict(info, TITLE=title)
        readme = "readme.txt"
        with open(os.path.join(where, readme), "wb") as f:
            f.write((title + "\r\n\r\nA sample app of MOKUREN's demo library.\r\n").encode("cp932"))
        if "EXTRA" in info:
            with open(os.path.join(where, info["EXTRA"]), "wb") as f:
                f.write(b"\0" * 6000)
        write_info(os.path.join(where, os.path.splitext(pex)[0] + ".mki"), pex, info, readme)
    if options.settings:
        write_settings(options.settings, options.record, options.piece, root)


if __name__ == "__main__":
    main()
