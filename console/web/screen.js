// The PC's text screen on the page's canvas: 80 x 25 cells of the program's
// codes and attributes, drawn as the PC draws them. Letters come from the
// PC's 8 x 16 bitmap font (font.js) in cells of 9 x 16, the ninth column
// blank; the blocks, half blocks and shades are shapes filling their cells
// edge to edge, the line glyphs strokes meeting their neighbours' at the
// cell's edges (the PC's C0h to DFh, whose eighth column goes on into the
// ninth, are all among these: lines and blocks). Each
// of the font's pixels is a whole number of the screen's own (device) pixels,
// and nothing but the 16 colours is ever drawn. The blink and the cursor's
// blink are the screen's own, as the PC's are: they go on when a program ends.
//
// window.pcScreen is the screen, as a test reads it:
//   cells()      25 rows of 80 {code, ch, fg, bg, blink}: the code page 437
//                code held, the glyph as it shows now (' ' when blank, and
//                for a blinking glyph in its hidden phase), the PC colours
//                (0 to 15) and the blink bit
//   cursor       {column, row}, from 1
//   blinkHidden  the blink's phase: blinking glyphs do not show
//   canvas, cellWidth, cellHeight   where it is drawn, a cell's size in its pixels
//   characters(table)   each code's Unicode character, for cells()
//   present(cells, from, column, row)   what the program shows (console/web/platform.cpp)
window.pcScreen = (() => {
  'use strict';
  const kColumns = 80, kRows = 25;
  const kGlyphWidth = 8, kCellWidth = 9, kCellHeight = 16;  // in the font's pixels
  const kRgb = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
  // As the canvas's bytes lie in a 32-bit word (red first: little-endian), opaque.
  const kPixel = kRgb.map((rgb) => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0);
  const kFullBlock = 219;
  // The PC's blink: a glyph shows and hides 267 ms each; its cursor turns twice as often.
  const kBlinkMs = 267, kCursorMs = kBlinkMs / 2;
  // The line glyphs 179 to 218: each arm's line, up, right, down and left
  // (0 none, 1 single, 2 double).
  const kLineArms = ('1010 1011 1012 2021 0021 0012 2022 2020 0022 2002 2001 1002 0011 1100 1101 0111 1110 0101 ' +
                     '1111 1210 2120 2200 0220 2202 0222 2220 0202 2222 1202 2101 0212 0121 2100 1200 0210 0120 ' +
                     '2121 1212 1001 0110').split(' ').map((arms) => [...arms].map(Number));
  // The shades 176 to 178 as the PC's font has them: rows of dots, 1 where
  // the glyph's colour shows, repeating across and down the screen.
  const kShadeDots = [['0001', '0100'], ['01', '10'], ['1101', '0111']];
  // The font's rows, a byte each: bit 7 the left pixel.
  const font = Uint8Array.from(atob(window.pcFont), (c) => c.charCodeAt(0));

  const canvas = document.getElementById('screen');
  const band = document.getElementById('band');
  const context = canvas.getContext('2d', { alpha: false });
  const codes = new Uint8Array(kColumns * kRows).fill(32);
  const attrs = new Uint8Array(kColumns * kRows).fill(7);
  let characters = Uint32Array.from({ length: 256 }, (_, code) => code);
  const drawn = new Int32Array(kColumns * kRows).fill(-1);  // what each cell shows: code, attribute, phases
  const cursor = { column: 1, row: 1 };
  let blinkHidden = false, cursorShown = true;
  let scale = 1, width = kCellWidth, height = kCellHeight;  // a font pixel, a cell, in device pixels
  let image = null, pixels = null;  // the canvas's pixels, drawn here and put on it
  const changed = { left: Infinity, top: Infinity, right: 0, bottom: 0 };

  function fillRect(x, y, w, h, colour) {
    const stride = canvas.width, value = kPixel[colour];
    const x0 = Math.max(0, Math.floor(x)), x1 = Math.min(stride, Math.floor(x + w));
    const y0 = Math.max(0, Math.floor(y)), y1 = Math.min(canvas.height, Math.floor(y + h));
    for (let row = y0; row < y1; row++) pixels.fill(value, row * stride + x0, row * stride + x1);
  }

  // A shade over a run of cells: its dots laid from the screen's corner, so
  // that they go on evenly across cells.
  function fillShade(x, y, w, h, dots, fg, bg) {
    const stride = canvas.width;
    for (let row = y; row < y + h; row++) {
      const line = dots[Math.floor(row / scale) % dots.length];
      for (let column = x; column < x + w; column++) {
        pixels[row * stride + column] = kPixel[line[Math.floor(column / scale) % line.length] === '1' ? fg : bg];
      }
    }
  }

  // A glyph of the font: its 8 columns, and a ninth that is blank.
  function drawGlyph(x, y, code, fg, bg) {
    const stride = canvas.width;
    for (let row = 0; row < kCellHeight; row++) {
      const bits = font[code * kCellHeight + row];
      // The row's first line of device pixels, then as many again below it.
      const at = (y + row * scale) * stride + x;
      for (let column = 0; column < kCellWidth; column++) {
        const on = column < kGlyphWidth && (bits >> (7 - column)) & 1;
        pixels.fill(kPixel[on ? fg : bg], at + column * scale, at + (column + 1) * scale);
      }
      for (let dy = 1; dy < scale; dy++) pixels.copyWithin(at + dy * stride, at, at + width);
    }
  }

  // A line glyph's strokes: each arm a band from the cell's edge to the
  // middle (a double one three strokes wide), the space inside a double one
  // then cut out again, up to where the lines across it leave it.
  function drawLines(x, y, arms, fg, bg) {
    const line = scale;
    const middle = [x + ((width - line) >> 1), y + ((height - line) >> 1)];  // where a single stroke starts, across x and y
    const edges = [[x, x + width], [y, y + height]];
    const cuts = [];
    arms.forEach((weight, arm) => {
      if (weight === 0) return;
      const across = arm % 2 === 0 ? 0 : 1;  // up and down lie across x; right and left across y
      const along = 1 - across;
      const toEnd = arm === 1 || arm === 2;
      const sides = across === 0 ? [arms[1], arms[3]] : [arms[0], arms[2]];
      const widest = Math.max(...sides);
      const m = middle[along], [start, end] = edges[along];
      const span = toEnd ? [widest === 2 ? m - line : m, end] : [start, widest === 2 ? m + 2 * line : m + line];
      const wide = weight === 2 ? [middle[across] - line, middle[across] + 2 * line] : [middle[across], middle[across] + line];
      const rect = (a, b) => (across === 0 ? [b[0], a[0], b[1] - b[0], a[1] - a[0]] : [a[0], b[0], a[1] - a[0], b[1] - b[0]]);
      fillRect(...rect(span, wide), fg);
      if (weight === 2) {
        // A single line across goes on through the gap where it crosses, or closes the end.
        const through = widest === 1 && ((sides[0] > 0 && sides[1] > 0) || arms[(arm + 2) % 4] === 0);
        const cut = toEnd ? [through ? m + line : m, end] : [start, through ? m : m + line];
        cuts.push(rect(cut, [middle[across], middle[across] + line]));
      }
    });
    for (const cut of cuts) fillRect(...cut, bg);
  }

  const hiddenNow = (i) => (attrs[i] & 0x80) !== 0 && blinkHidden;
  const cursorAt = () => (cursor.row - 1) * kColumns + cursor.column - 1;

  function drawCell(i) {
    const code = codes[i], attr = attrs[i];
    const x = (i % kColumns) * width, y = Math.floor(i / kColumns) * height;
    const fg = attr & 15, bg = (attr >> 4) & 7;
    if (hiddenNow(i)) fillRect(x, y, width, height, bg);
    else if (code === kFullBlock) fillRect(x, y, width, height, fg);
    else if (code >= 176 && code <= 178) fillShade(x, y, width, height, kShadeDots[code - 176], fg, bg);
    else if (code >= 220 && code <= 223) {
      fillRect(x, y, width, height, bg);
      if (code === 220) fillRect(x, y + height / 2, width, height / 2, fg);
      else if (code === 221) fillRect(x, y, width >> 1, height, fg);
      else if (code === 222) fillRect(x + (width >> 1), y, width - (width >> 1), height, fg);
      else fillRect(x, y, width, height / 2, fg);
    } else if (code >= 179 && code <= 218) {
      fillRect(x, y, width, height, bg);
      drawLines(x, y, kLineArms[code - 179], fg, bg);
    } else {
      drawGlyph(x, y, code, fg, bg);
    }
    // The PC's cursor: the cell's two bottom scan lines of sixteen, in its colour, blinking.
    if (i === cursorAt() && cursorShown) fillRect(x, y + height - 2 * scale, width, 2 * scale, fg);
    Object.assign(changed, { left: Math.min(changed.left, x), top: Math.min(changed.top, y),
                             right: Math.max(changed.right, x + width), bottom: Math.max(changed.bottom, y + height) });
  }

  function stateOf(i) {
    const here = i === cursorAt() && cursorShown;
    return codes[i] | (attrs[i] << 8) | (hiddenNow(i) ? 1 << 16 : 0) | (here ? 1 << 17 : 0);
  }

  // Draws the cells whose look changed, and puts what changed on the canvas.
  function drawChanged(from = 0, to = kColumns * kRows) {
    for (let i = from; i < to; i++) {
      const state = stateOf(i);
      if (state !== drawn[i]) { drawCell(i); drawn[i] = state; }
    }
    if (changed.right > changed.left) {
      context.putImageData(image, 0, 0, changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top);
    }
    Object.assign(changed, { left: Infinity, top: Infinity, right: 0, bottom: 0 });
  }

  // What present() has changed and not yet drawn, and the cell the cursor was drawn in.
  const dirty = { from: kColumns * kRows, to: 0, queued: false, cursorAt: 0 };
  function drawDirty() {
    drawChanged(dirty.from, dirty.to);
    const now = cursorAt();
    for (const i of [dirty.cursorAt, now]) drawChanged(i, i + 1);
    Object.assign(dirty, { from: kColumns * kRows, to: 0, queued: false, cursorAt: now });
  }

  // The blinks, on the page's clock, for as long as the page is open.
  function blink() {
    const now = performance.now();
    const turned = (Math.floor(now / kBlinkMs) % 2 === 1) !== blinkHidden;
    blinkHidden = Math.floor(now / kBlinkMs) % 2 === 1;
    cursorShown = Math.floor(now / kCursorMs) % 2 === 0;
    if (turned) drawChanged();
    else drawChanged(cursorAt(), cursorAt() + 1);
    setTimeout(blink, kCursorMs - (now % kCursorMs) + 1);
  }

  // The band beside the screen for the page's own words and controls: below
  // it, or at its right where that leaves the larger screen; it covers no cell.
  const kBandBelowCss = 56, kBandBesideCss = 176;

  // The largest screen that fits beside the band, each font pixel a whole
  // number of device pixels, in the middle of its room. A window too small
  // for even one is shown the screen of one, scaled down to fit.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const roomX = Math.floor(window.innerWidth * ratio), roomY = Math.floor(window.innerHeight * ratio);
    const below = Math.ceil(kBandBelowCss * ratio), beside = Math.ceil(kBandBesideCss * ratio);
    const fullX = kColumns * kCellWidth, fullY = kRows * kCellHeight;
    const fits = (x, y) => Math.min(x / fullX, y / fullY);
    const under = fits(roomX, roomY - below), side = fits(roomX - beside, roomY);
    const besideIt = Math.floor(side) > Math.floor(under) || (Math.floor(side) === 0 && side > under);
    const room = besideIt ? [roomX - beside, roomY] : [roomX, roomY - below];
    const size = Math.max(Math.floor(besideIt ? side : under), 1);
    const shrink = Math.min(1, besideIt ? side : under);
    if (size !== scale || ratio !== fit.ratio || !image) {
      scale = size;
      width = kCellWidth * size;
      height = kCellHeight * size;
      fit.ratio = ratio;
      canvas.width = fullX * size;
      canvas.height = fullY * size;
      image = context.createImageData(canvas.width, canvas.height);
      pixels = new Uint32Array(image.data.buffer).fill(kPixel[0]);
      // A canvas without alpha starts black all over, as blank cells in the
      // start's colours are: only the rest is drawn.
      drawn.fill(32 | (7 << 8));
    }
    const shownX = Math.floor(canvas.width * shrink), shownY = Math.floor(canvas.height * shrink);
    canvas.style.width = `${shownX / ratio}px`;
    canvas.style.height = `${shownY / ratio}px`;
    // A quarter pixel past the whole one: where the browser rounds the box
    // (its layout keeps 1/64 of a CSS pixel), its edges still round to the
    // whole pixels meant, and the canvas is shown unscaled.
    const left = Math.floor((room[0] - shownX) / 2), top = Math.floor((room[1] - shownY) / 2);
    canvas.style.left = `${(left + 0.25) / ratio}px`;
    canvas.style.top = `${(top + 0.25) / ratio}px`;
    const place = besideIt ? [room[0], 0, beside, roomY] : [0, room[1], roomX, below];
    const css = place.map((v) => v / ratio);
    Object.assign(band.style, { left: `${css[0]}px`, top: `${css[1]}px`, width: `${css[2]}px`, height: `${css[3]}px` });
    band.classList.toggle('beside', besideIt);
    drawChanged();
    dirty.cursorAt = cursorAt();
  }
  window.addEventListener('resize', fit);
  fit();
  blink();

  return {
    canvas,
    get cellWidth() { return width; },
    get cellHeight() { return height; },
    get cursor() { return { ...cursor }; },
    get blinkHidden() { return blinkHidden; },
    characters(table) { characters = Uint32Array.from(table); },
    cells() {
      const rows = [];
      for (let r = 0; r < kRows; r++) {
        const row = [];
        for (let c = 0; c < kColumns; c++) {
          const i = r * kColumns + c, attr = attrs[i], blink = (attr & 0x80) !== 0;
          row.push({ code: codes[i], ch: blink && blinkHidden ? ' ' : String.fromCodePoint(characters[codes[i]]),
                     fg: attr & 15, bg: (attr >> 4) & 7, blink });
        }
        rows.push(row);
      }
      return rows;
    },
    // A fresh screen, as a run takes it at its start: blank, light gray on black.
    reset() {
      codes.fill(32);
      attrs.fill(7);
      Object.assign(cursor, { column: 1, row: 1 });
      drawChanged();
      dirty.cursorAt = 0;
    },
    // The cells are taken at once; they are drawn once the program gives
    // the browser its turn (at its next wait), before any frame shows: a
    // burst of statements (the title's 720) is drawn as its last state.
    present(cells, from, column, row) {
      const to = from + cells.length / 2;
      for (let i = from; i < to; i++) {
        codes[i] = cells[2 * (i - from)];
        attrs[i] = cells[2 * (i - from) + 1];
      }
      Object.assign(cursor, { column, row });
      if (from < to) Object.assign(dirty, { from: Math.min(dirty.from, from), to: Math.max(dirty.to, to) });
      if (!dirty.queued) {
        dirty.queued = true;
        queueMicrotask(drawDirty);
      }
    },
  };
})();
