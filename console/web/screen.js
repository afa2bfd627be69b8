// The PC's text screen on the page's canvas: 80 x 25 cells of the program's
// codes and attributes, drawn as the PC draws them. The blocks, half blocks
// and shades are shapes filling their cells edge to edge, the line glyphs
// strokes meeting their neighbours' at the cell's edges; the rest is the
// page's monospace font. Every cell is a whole number of the screen's own
// (device) pixels, twice as high as wide, as large as the window allows.
//
// window.pcScreen is the screen, as a test reads it:
//   cells()      25 rows of 80 {code, ch, fg, bg, blink}: the code page 437
//                code held, the glyph as it shows now (' ' when blank, and
//                for a blinking glyph in its hidden phase), the PC colours
//                (0 to 15) and the blink bit
//   cursor       {column, row}, from 1
//   blinkHidden  the blink's phase: blinking glyphs do not show
//   canvas, cellWidth, cellHeight   where it is drawn, a cell's size in device pixels
//   present(...) what the program shows (console/web/platform.cpp); gives
//                {blocks, bells}: the cells it made a full block, the bells to ring
window.pcScreen = (() => {
  'use strict';
  const kColumns = 80, kRows = 25;
  const kColours = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
                    '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff'];
  const kFont = '"DejaVu Sans Mono", Menlo, Consolas, "Liberation Mono", "Courier New", monospace';
  const kFullBlock = 219;
  // The line glyphs 179 to 218: each arm's line, up, right, down and left
  // (0 none, 1 single, 2 double).
  const kLineArms = ('1010 1011 1012 2021 0021 0012 2022 2020 0022 2002 2001 1002 0011 1100 1101 0111 1110 0101 ' +
                     '1111 1210 2120 2200 0220 2202 0222 2220 0202 2222 1202 2101 0212 0121 2100 1200 0210 0120 ' +
                     '2121 1212 1001 0110').split(' ').map((arms) => [...arms].map(Number));
  // The shades 176 to 178 as a 2 x 2 tile of dots: which show the glyph's colour.
  const kShadeDots = [[1, 0, 0, 0], [1, 0, 0, 1], [1, 1, 1, 0]];

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const codes = new Uint8Array(kColumns * kRows).fill(32);
  const attrs = new Uint8Array(kColumns * kRows).fill(7);
  const chars = new Uint32Array(kColumns * kRows).fill(32);
  const drawn = new Int32Array(kColumns * kRows).fill(-1);  // what each cell shows: code, attribute, cursor
  const cursor = { column: 1, row: 1 };
  let blinkHidden = false;
  let width = 0, height = 0, line = 1, fontPx = 1;
  let shades = new Map();  // the fill of each shade glyph in each pair of colours

  function shade(index, fg, bg) {
    const key = index * 256 + fg * 16 + bg;
    let fill = shades.get(key);
    if (!fill) {
      const tile = document.createElement('canvas');
      tile.width = tile.height = 2 * line;
      const draw = tile.getContext('2d');
      kShadeDots[index].forEach((on, i) => {
        draw.fillStyle = kColours[on ? fg : bg];
        draw.fillRect((i % 2) * line, (i >> 1) * line, line, line);
      });
      fill = context.createPattern(tile, 'repeat');  // laid from the canvas's corner: even across cells
      shades.set(key, fill);
    }
    return fill;
  }

  // A line glyph's strokes: each arm a band from the cell's edge to the
  // middle (a double one three strokes wide), the space inside a double one
  // then cut out again, up to where the lines across it leave it.
  function drawLines(x, y, arms) {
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
      const band = toEnd ? [widest === 2 ? m - line : m, end] : [start, widest === 2 ? m + 2 * line : m + line];
      const wide = weight === 2 ? [middle[across] - line, middle[across] + 2 * line] : [middle[across], middle[across] + line];
      const rect = (a, b) => (across === 0 ? [b[0], a[0], b[1] - b[0], a[1] - a[0]] : [a[0], b[0], a[1] - a[0], b[1] - b[0]]);
      context.fillRect(...rect(band, wide));
      if (weight === 2) {
        // A single line across goes on through the gap where it crosses, or closes the end.
        const through = widest === 1 && ((sides[0] > 0 && sides[1] > 0) || arms[(arm + 2) % 4] === 0);
        const cut = toEnd ? [through ? m + line : m, end] : [start, through ? m : m + line];
        cuts.push(rect(cut, [middle[across], middle[across] + line]));
      }
    });
    return cuts;
  }

  // The cell is one fill over its whole box: blank (or hidden), a full block or a shade.
  function fills(i) {
    const code = codes[i], hidden = (attrs[i] & 0x80) !== 0 && blinkHidden;
    return hidden || chars[i] === 32 || code === kFullBlock || (code >= 176 && code <= 178);
  }

  // Draws count cells from i, all alike when more than one (see fills).
  function drawCells(i, count) {
    const code = codes[i], attr = attrs[i];
    const x = (i % kColumns) * width, y = Math.floor(i / kColumns) * height, w = count * width;
    const fg = attr & 15, bg = (attr >> 4) & 7;
    const hidden = (attr & 0x80) !== 0 && blinkHidden;
    if (fills(i)) {
      if (hidden || chars[i] === 32) context.fillStyle = kColours[bg];
      else if (code === kFullBlock) context.fillStyle = kColours[fg];
      else context.fillStyle = shade(code - 176, fg, bg);  // laid from the canvas's corner: even across cells
      context.fillRect(x, y, w, height);
    } else {
      context.fillStyle = kColours[bg];
      context.fillRect(x, y, width, height);
      context.fillStyle = kColours[fg];
      if (code === 220) context.fillRect(x, y + height / 2, width, height / 2);
      else if (code === 221) context.fillRect(x, y, width >> 1, height);
      else if (code === 222) context.fillRect(x + (width >> 1), y, width - (width >> 1), height);
      else if (code === 223) context.fillRect(x, y, width, height / 2);
      else if (code >= 179 && code <= 218) {
        const cuts = drawLines(x, y, kLineArms[code - 179]);
        context.fillStyle = kColours[bg];
        for (const cut of cuts) context.fillRect(...cut);
      } else {
        context.fillText(String.fromCodePoint(chars[i]), x + width / 2, y + height / 2);
      }
    }
    // The PC's cursor: the cell's two bottom lines of sixteen, in its colour.
    if (i === (cursor.row - 1) * kColumns + cursor.column - 1) {
      const thick = Math.max(1, Math.round(height / 8));
      context.fillStyle = kColours[fg];
      context.fillRect(x, y + height - thick, width, thick);
    }
  }

  function stateOf(i) {
    const hidden = (attrs[i] & 0x80) !== 0 && blinkHidden;
    const here = i === (cursor.row - 1) * kColumns + cursor.column - 1;
    return codes[i] | (attrs[i] << 8) | (hidden ? 1 << 16 : 0) | (here ? 1 << 17 : 0);
  }

  // Draws the cells from `from` to `to` whose look changed, or every cell.
  function drawChanged(from = 0, to = kColumns * kRows) {
    for (let i = from; i < to;) {
      const state = stateOf(i);
      if (state === drawn[i]) { i++; continue; }
      // A run of the same blank, block or shade along the row is one fill.
      let end = i + 1;
      if (fills(i)) {
        while (end < to && end % kColumns !== 0 && stateOf(end) === state && drawn[end] !== state) end++;
      }
      drawCells(i, end - i);
      for (let j = i; j < end; j++) drawn[j] = state;
      i = end;
    }
  }

  // What present() has changed and not yet drawn, and the cell the cursor was drawn in.
  const dirty = { from: kColumns * kRows, to: 0, queued: false, cursorAt: 0 };
  function drawDirty() {
    drawChanged(dirty.from, dirty.to);
    const now = (cursor.row - 1) * kColumns + cursor.column - 1;
    for (const i of [dirty.cursorAt, now]) drawChanged(i, i + 1);
    Object.assign(dirty, { from: kColumns * kRows, to: 0, queued: false, cursorAt: now });
  }

  // The largest cells that fit the window, twice as high as wide, in whole
  // device pixels; the screen in the middle, black around it.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const roomX = Math.floor(window.innerWidth * ratio), roomY = Math.floor(window.innerHeight * ratio);
    const size = Math.max(1, Math.min(Math.floor(roomX / kColumns), Math.floor(roomY / (2 * kRows))));
    if (size !== width || ratio !== fit.ratio) {
      width = size;
      height = 2 * size;
      fit.ratio = ratio;
      canvas.width = kColumns * width;
      canvas.height = kRows * height;
      canvas.style.width = `${canvas.width / ratio}px`;
      canvas.style.height = `${canvas.height / ratio}px`;
      line = Math.max(1, Math.round(width / 8));
      shades = new Map();
      context.font = `100px ${kFont}`;
      const advance = context.measureText('M').width / 100 || 0.6;
      fontPx = Math.max(1, Math.floor(Math.min(height * 0.85, width / advance)));
      // A canvas without alpha starts black all over, as blank cells in the
      // start's colours are: only the rest is drawn.
      drawn.fill(32 | (7 << 8));
    }
    // A quarter pixel past the whole one: where the browser rounds the box
    // (its layout keeps 1/64 of a CSS pixel), its edges still round to the
    // whole pixels meant, and the canvas is shown unscaled.
    canvas.style.left = `${(Math.floor((roomX - canvas.width) / 2) + 0.25) / ratio}px`;
    canvas.style.top = `${(Math.floor((roomY - canvas.height) / 2) + 0.25) / ratio}px`;
    context.font = `${fontPx}px ${kFont}`;
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    drawChanged();
    dirty.cursorAt = (cursor.row - 1) * kColumns + cursor.column - 1;
  }
  window.addEventListener('resize', fit);
  fit();

  return {
    canvas,
    get cellWidth() { return width; },
    get cellHeight() { return height; },
    get cursor() { return { ...cursor }; },
    get blinkHidden() { return blinkHidden; },
    cells() {
      const rows = [];
      for (let r = 0; r < kRows; r++) {
        const row = [];
        for (let c = 0; c < kColumns; c++) {
          const i = r * kColumns + c, attr = attrs[i], blink = (attr & 0x80) !== 0;
          row.push({ code: codes[i], ch: blink && blinkHidden ? ' ' : String.fromCodePoint(chars[i]),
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
      chars.fill(32);
      Object.assign(cursor, { column: 1, row: 1 });
      blinkHidden = false;
      drawChanged();
      dirty.cursorAt = 0;
    },
    // The cells are taken at once; they are drawn once the program gives
    // the browser its turn (at its next wait), before any frame shows: a
    // burst of statements (the title's 720) is drawn as its last state.
    present(cells, from, characters, column, row, hidden, bells) {
      let blocks = 0;
      const to = from + cells.length / 2;
      for (let i = from; i < to; i++) {
        const code = cells[2 * (i - from)];
        if (code === kFullBlock && codes[i] !== kFullBlock) blocks++;
        codes[i] = code;
        attrs[i] = cells[2 * (i - from) + 1];
        chars[i] = characters[code];
      }
      Object.assign(cursor, { column, row });
      if (hidden !== blinkHidden) {
        blinkHidden = hidden;
        Object.assign(dirty, { from: 0, to: kColumns * kRows });
      } else if (from < to) {
        Object.assign(dirty, { from: Math.min(dirty.from, from), to: Math.max(dirty.to, to) });
      }
      if (!dirty.queued) {
        dirty.queued = true;
        queueMicrotask(drawDirty);
      }
      return { blocks, bells };
    },
  };
})();
