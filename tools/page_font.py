#!/usr/bin/env python3
"""Writes console/web/font.js: the page's 8 x 16 font, one glyph per code
page 437 code, taken from the VGA fonts of Debian's console-setup-linux
(/usr/share/consolefonts, from u_vga16 by Dmitry Bolkhovityanov; its licence
is in console/web/font.js and the README). Each code's glyph is looked up by
its Unicode character (console/cp437.cpp) in the first font that has it.

    tools/page_font.py [CONSOLEFONTS_DIR] > console/web/font.js
"""
import base64
import gzip
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = ('Uni2-VGA16.psf.gz', 'FullGreek-VGA16.psf.gz')
# Characters the fonts draw under a neighbour's name: the pointers.
STAND_INS = {0x25BA: 0x25B6, 0x25C4: 0x25C0}

NOTICE = """
Copyright (C) 2000, 2001 by Dmitry Bolkhovityanov.  All Rights Reserved.

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is fur-
nished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in
all copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FIT-
NESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.  IN NO EVENT SHALL THE
XFREE86 PROJECT BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER
IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CON-
NECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.

Except as contained in this notice, the name of Dmitry Bolkhovityanov
shall not be used in advertising or otherwise to promote the sale, use
or other dealings in this Software without prior written authorization
from the Dmitry Bolkhovityanov.
"""


def cp437_characters():
    source = open(os.path.join(HERE, '..', 'console', 'cp437.cpp'), encoding='utf-8').read()
    start = source.index('kCharacters = {')
    table = source[start:source.index('};', start)]
    found = []
    for match in re.finditer(r"U'(\\u[0-9A-Fa-f]{4}|\\\\|\\'|.)'", table):
        text = match.group(1)
        found.append(int(text[2:], 16) if text.startswith('\\u') else ord(text[-1]))
    assert len(found) == 256, len(found)
    return found


def read_psf(path):
    """The glyphs of a PSF (version 1) font with its Unicode table, as {character: 16 bytes}."""
    data = gzip.open(path).read()
    assert data[:2] == b'\x36\x04' and data[2] & 2 and data[3] == 16, f'{path}: no 8 x 16 PSF font with a Unicode table'
    count = 512 if data[2] & 1 else 256
    glyphs, at = {}, 4 + 16 * count
    for number in range(count):
        bitmap = data[4 + 16 * number:4 + 16 * (number + 1)]
        in_sequence = False
        while True:
            value = int.from_bytes(data[at:at + 2], 'little')
            at += 2
            if value == 0xFFFF:
                break
            if value == 0xFFFE:
                in_sequence = True  # what follows are sequences of characters, not one each
            elif not in_sequence:
                glyphs.setdefault(value, bitmap)
    return glyphs


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/consolefonts'
    fonts = [read_psf(os.path.join(directory, name)) for name in FONTS]
    out = bytearray()
    for code, character in enumerate(cp437_characters()):
        if code in (0, 32, 255):
            out += bytes(16)  # a blank
            continue
        character = STAND_INS.get(character, character)
        bitmap = next((font[character] for font in fonts if character in font), None)
        if bitmap is None:
            sys.exit(f'no glyph for code {code} (U+{character:04X})')
        out += bitmap
    print("// The PC's 8 x 16 text font: 16 bytes a code page 437 code, a row a byte,")
    print('// its left pixel the high bit. Made by tools/page_font.py from the VGA fonts')
    print("// of Debian's console-setup-linux, made from u_vga16.bdf, whose terms follow.")
    print('//')
    for line in NOTICE.strip('\n').split('\n'):
        print(f'// {line}'.rstrip())
    print(f"window.pcFont = '{base64.b64encode(bytes(out)).decode()}';")


main()
